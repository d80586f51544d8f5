// Serving the built-in pages: "/" is the application page, every other
// file only under /assets/ by its exact name.
#include "web/pages.h"

#include "web/service_state.h"

namespace frtgn::web {

// Goes by the end of the name and is case-sensitive: "app.js" gives text/javascript, while
// "APP.JS" falls through to the plain byte type at the end.
std::string AssetType(const std::string& name) {
    auto ends = [&](const char* ext) {
        std::string e(ext);
        // The length is compared first because the subtraction is unsigned: for "a" and ".css", 1
        // - 4 would wrap to a huge position and compare would throw.
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

// The index page is looked up once and its handler keeps the pointer, so the vector behind
// Assets() must stay unchanged while the server runs.
void AddPageRoutes(WebService::State& s) {
    const Asset* index = nullptr;
    for (const auto& a : Assets())
        if (a.name == "index.html") index = &a;
    s.server->Get("/", [index](const httplib::Request&, httplib::Response& res) {
        if (index)
            res.set_content(index->content, "text/html; charset=utf-8");
        else
            res.status = 404;
    });
    s.server->Get(R"(/assets/([A-Za-z0-9_.-]{1,64}))", [](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        // index.html is left out here, so it is answered at "/" and is a 404 under /assets/.
        for (const auto& a : Assets())
            if (a.name == name && name != "index.html") {
                res.set_content(a.content, AssetType(name));
                return;
            }
        res.status = 404;
        res.set_content("not found", "text/plain");
    });
}

}  // namespace frtgn::web
