# Writes OUT, a C++ source holding the files FILES (separated by |) as byte
# strings, for the web host's built-in pages:
#   cmake -DOUT=web_assets.cpp -DFILES="a.html|b.js" -P EmbedAssets.cmake
set(text "// Generated from src/web/assets at build time: do not edit.\n#include \"web/pages.h\"\n\nnamespace frtgn::web {\n\nconst std::vector<Asset>& Assets() {\n    static const std::vector<Asset> assets = {\n")
string(REPLACE "|" ";" FILES "${FILES}")
foreach(f IN LISTS FILES)
  file(READ "${f}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR length "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  get_filename_component(name "${f}" NAME)
  string(APPEND text "        {\"${name}\", std::string(\"${escaped}\", ${length})},\n")
endforeach()
string(APPEND text "    };\n    return assets;\n}\n\n}  // namespace frtgn::web\n")
file(WRITE "${OUT}.tmp" "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
file(REMOVE "${OUT}.tmp")
