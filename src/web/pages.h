// The pages of the web host: plain HTML, CSS and JavaScript built into the
// program from src/web/assets (nothing is loaded from elsewhere).
#pragma once

#include <string>
#include <vector>

namespace frtgn::web {

struct Asset {
    std::string name;  // file name, as served under /assets/
    std::string content;
};

const std::vector<Asset>& Assets();
// The content type of an asset, by its name.
std::string AssetType(const std::string& name);

}  // namespace frtgn::web
