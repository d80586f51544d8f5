# Writes OUT, a C++ source holding the files FILES (separated by |) as byte
# strings, for the web host's built-in pages:
#   cmake -DOUT=web_assets.cpp -DFILES="a.html|b.js" -P EmbedAssets.cmake
# or, with -DHEADER=h -DNAMESPACE=n -DTYPE=t -DFUNCTION=f, for other files
# built into the program (the message catalogs).
if(NOT HEADER)
  set(HEADER "web/pages.h")
  set(NAMESPACE "frtgn::web")
  set(TYPE "Asset")
  set(FUNCTION "Assets")
endif()
set(text "// Generated at build time: do not edit.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n\nconst std::vector<${TYPE}>& ${FUNCTION}() {\n    static const std::vector<${TYPE}> assets = {\n")
string(REPLACE "|" ";" FILES "${FILES}")
foreach(f IN LISTS FILES)
  file(READ "${f}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR length "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  get_filename_component(name "${f}" NAME)
  string(APPEND text "        {\"${name}\", std::string(\"${escaped}\", ${length})},\n")
endforeach()
string(APPEND text "    };\n    return assets;\n}\n\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUT}.tmp" "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
file(REMOVE "${OUT}.tmp")
