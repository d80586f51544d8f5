// The texts of the web host's pages in the catalogs (page_texts.cpp).
#pragma once

#include <nlohmann/json.hpp>
#include <span>

namespace frtgn::web {

// The English ids of every text the pages show.
std::span<const char* const> PageTextIds();
// {language: "es"|"en", texts: {id: text}} in the current language.
nlohmann::json PageTexts();

}  // namespace frtgn::web
