// The compiled message catalogs built into the program (made at build time
// from po/<language>.po by msgfmt; "es.mo", "en.mo").
#pragma once

#include <string>
#include <vector>

namespace frtgn {

struct CatalogFile {
    std::string name;
    std::string content;
};

const std::vector<CatalogFile>& CatalogFiles();

}  // namespace frtgn
