// Writes docs/schema.md with its part made from the table layout made anew:
//   frtgn_schema_doc docs/schema.md OUT
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/schema_reference.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: frtgn_schema_doc SCHEMA.md OUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream doc;
    doc << in.rdbuf();
    try {
        const std::string made = frtgn::WithSchemaReference(doc.str());
        std::ofstream(argv[2], std::ios::binary) << made;
    } catch (const std::exception& e) {
        std::cerr << "frtgn_schema_doc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
