// Serving the built-in pages: "/" is the application page, every other
// file only under /assets/ by its exact name.
#include "web/pages.h"

#include "web/routes.h"
#include "web/service_state.h"

namespace frtgn::web {

// Both handlers look a name up among Assets() and send the content of the entry found, or answer
// 404. An asset's content type comes from the ending of its name alone: "app.js" gives
// text/javascript, while "app.JS" and "app.js.map" fall through to application/octet-stream.
std::string AssetType(const std::string& name) {
    auto ends = [&](const char* ext) {
        std::string e(ext);
        // The length test comes first: for a shorter name the unsigned subtraction would wrap and
        // compare would throw std::out_of_range.
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

namespace {

const Asset* Named(const std::string& name) {
    for (const auto& a : Assets())
        if (a.name == name) return &a;
    return nullptr;
}

}  // namespace

void route::Index(Exchange& x) {
    if (const Asset* index = Named("index.html"))
        x.res.set_content(index->content, "text/html; charset=utf-8");
    else
        x.res.status = 404;
}

void route::AssetFile(Exchange& x) {
    const std::string name = x.req.matches[1];
    if (const Asset* a = Named(name); a && name != "index.html") return x.res.set_content(a->content, AssetType(name));
    x.res.status = 404;
    x.res.set_content("not found", "text/plain");
}

}  // namespace frtgn::web
