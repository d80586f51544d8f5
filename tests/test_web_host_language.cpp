// The web host's language: decided once a request's user is known, the
// user's own choice (kept on the user, so every session of it follows)
// else the browser's Accept-Language, Spanish when neither says; every
// message a route sends follows it, the figures and role names too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "web/page_texts.h"
#include "web_host_fixture.h"

namespace frtgn::test {

namespace {

std::string Error(Browser& b, const std::string& path, int status, const json& body = nullptr) {
    auto r = body.is_null() ? b.Get(path) : b.Post(path, body);
    EXPECT_TRUE(r);
    if (!r) return "";
    EXPECT_EQ(r->status, status) << r->body;
    return json::parse(r->body).value("error", "");
}

}  // namespace

TEST_F(WebHost, TheUsersOwnLanguageElseTheBrowsersDecidesEveryAnswer) {
    Browser ana = Analyst();
    const json month13 = With(kRet1, {{"month", "13"}});
    struct Step {
        const char* choice;          // the user's setting (nullptr: left as it is)
        const char* acceptLanguage;  // the browser's
        const char* shownIn;
        std::string role, field;     // a guard's refusal and a route's
    };
    const std::vector<Step> steps = {
        {nullptr, "", "es", "Su rol no permite esto (hace falta el rol de administrador).", "\"Mes\" debe ser de 1 a 12"},
        {nullptr, "en-US,en;q=0.9", "en", "Your role does not allow this (it takes the role of administrator).",
         "\"Month\" must be 1 to 12"},
        {"en", "es-CO,es;q=0.9", "en", "Your role does not allow this (it takes the role of administrator).",
         "\"Month\" must be 1 to 12"},
        {"es", "en-US,en;q=0.9", "es", "Su rol no permite esto (hace falta el rol de administrador).",
         "\"Mes\" debe ser de 1 a 12"},
        {"", "en-US,en;q=0.9", "en", "Your role does not allow this (it takes the role of administrator).",
         "\"Month\" must be 1 to 12"},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(std::string(k.choice ? k.choice : "(none)") + " / " + k.acceptLanguage);
        ana.acceptLanguage = k.acceptLanguage;
        if (k.choice) {
            json me = ana.Expect(ana.Post("/api/me/language", {{"language", k.choice}}), 200);
            EXPECT_EQ(me["language"], *k.choice ? json(k.choice) : json()) << me;
            EXPECT_EQ(me["shownIn"], k.shownIn) << me;
        }
        json me = ana.Expect(ana.Get("/api/me"), 200);
        EXPECT_EQ(me["shownIn"], k.shownIn) << me;
        EXPECT_EQ(me["role"], "analyst");  // the code stays
        EXPECT_EQ(me["roleName"], std::string(k.shownIn) == "es" ? "analista" : "analyst");
        EXPECT_EQ(Error(ana, "/api/users", 403), k.role);
        EXPECT_NE(Error(ana, "/api/runs", 400, month13).find(k.field), std::string::npos);
    }
    // kept on the user: a new session of it, in a Spanish browser, answers in English
    ana.Expect(ana.Post("/api/me/language", {{"language", "en"}}), 200);
    Browser again = Analyst();
    again.acceptLanguage = "es";
    EXPECT_EQ(again.Expect(again.Get("/api/me"), 200)["shownIn"], "en");
    EXPECT_EQ(Error(again, "/api/me/language", 400, {{"language", "fr"}}),
              "the language must be es, en or empty (the browser's), got 'fr'");
    // the sign-in answers in the user's language too
    Browser fresh(service->port());
    fresh.acceptLanguage = "es";
    ASSERT_EQ(fresh.SignIn("ana", kPasswords[1]), 200);
    EXPECT_EQ(fresh.Expect(fresh.Get("/api/me"), 200)["roleName"], "analyst");
}

// What the users' routes and the audit log say, in each language: no fixed
// Spanish for an English admin, no English codes for a Spanish one.
TEST_F(WebHost, TheUsersRoutesAndTheAuditLogSpeakTheUsersLanguage) {
    Browser root = As("root", Role::Admin), pedro = Approver();
    root.Expect(root.Post("/api/users", {{"user", "luz"}, {"password", "una clave larga"}, {"role", "analyst"}}), 201);
    root.Expect(root.Post("/api/users/luz/role", {{"role", "approver"}}), 200);
    root.Expect(root.Post("/api/users/luz/password", {{"password", "otra clave larga"}}), 200);
    EXPECT_EQ(Error(root, "/api/users/root/role", 400, {{"role", "analyst"}}), "no puede cambiar su propio rol");
    root.acceptLanguage = "en";
    EXPECT_EQ(Error(root, "/api/users/root/role", 400, {{"role", "analyst"}}), "you cannot change your own role");
    json users = root.Expect(root.Get("/api/users"), 200);
    for (const auto& u : users)
        if (u["user"] == "luz") {
            EXPECT_EQ(u["roleName"], "approver") << u;
        }

    struct Shown {
        const char* language;
        std::map<std::string, std::string> byAction;  // the shown action: its shown detail
    };
    const std::vector<Shown> cases = {
        {"es",
         {{"usuario creado", "luz, con el rol de analista"},
          {"rol cambiado", "luz, ahora con el rol de aprobador"},
          {"contraseña cambiada", "luz: contraseña fijada por un administrador"}}},
        {"en",
         {{"user added", "luz, with the role of analyst"},
          {"role changed", "luz, now with the role of approver"},
          {"password changed", "luz: password set by an administrator"}}},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.language);
        pedro.acceptLanguage = c.language;
        std::map<std::string, std::string> seen;
        for (const auto& r : pedro.Expect(pedro.Get("/api/audit"), 200)) {
            seen[r["actionForPeople"]] = r["detailForPeople"];
            if (r["action"] == "user role") {
                EXPECT_EQ(r["detail"], "luz -> approver");  // the log as written
            }
        }
        for (const auto& [action, detail] : c.byAction) EXPECT_EQ(seen[action], detail);
    }
}

// Every text the pages show is one of the catalogs' page texts, and
// GET /api/texts gives them in the request's language: a text added to the
// page without its catalog entry would reach every user in English.
TEST_F(WebHost, ThePagesTextsAreTheCatalogsInTheRequestsLanguage) {
    const std::filesystem::path assets = std::filesystem::path(FRTGN_SOURCE_DIR) / "src" / "web" / "assets";
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    std::set<std::string> used;
    const std::regex call(R"re(\btn?\("((?:[^"\\]|\\.)*)")re"), attribute(R"re(data-t(?:-aria-label)?="([^"]*)")re");
    const std::string js = read(assets / "app.js"), html = read(assets / "index.html");
    for (std::sregex_iterator m(js.begin(), js.end(), call), end; m != end; ++m) used.insert((*m)[1]);
    for (std::sregex_iterator m(html.begin(), html.end(), attribute), end; m != end; ++m) used.insert((*m)[1]);
    ASSERT_GT(used.size(), 20u);
    const std::set<std::string> listed(web::PageTextIds().begin(), web::PageTextIds().end());
    for (const std::string& id : used) EXPECT_TRUE(listed.count(id)) << "not among the page texts: " << id;

    Browser b(service->port());
    struct Case {
        const char* acceptLanguage;
        const char* language;
        std::map<std::string, std::string> some;
    };
    const std::vector<Case> cases = {
        {"", "es", {{"Sign in", "Iniciar sesión"}, {"April", "abril"}, {"{month} {year}, period {period}", "{month} de {year}, periodo {period}"}}},
        {"en-GB,en;q=0.9", "en", {{"Sign in", "Sign in"}, {"April", "April"}}},
    };
    for (const Case& c : cases) {
        b.acceptLanguage = c.acceptLanguage;
        json texts = b.Expect(b.Get("/api/texts"), 200);
        EXPECT_EQ(texts["language"], c.language);
        EXPECT_EQ(texts["texts"].size(), listed.size());
        for (const auto& [id, text] : c.some) EXPECT_EQ(texts["texts"][id], text) << id;
    }
    // in Spanish every page text is translated (none falls back to its English id)
    std::set<std::string> spanish;
    for (const auto& [id, text] : CatalogEntries(Language::Spanish))
        if (!text.empty()) spanish.insert(id);
    for (const char* id : web::PageTextIds()) EXPECT_TRUE(spanish.count(id)) << "no Spanish text for " << id;
    // a signed-in user's choice wins over the browser
    Browser ana = Analyst();
    ana.acceptLanguage = "es";
    ana.Expect(ana.Post("/api/me/language", {{"language", "en"}}), 200);
    EXPECT_EQ(ana.Expect(ana.Get("/api/texts"), 200)["texts"]["Sign out"], "Sign out");
}

}  // namespace frtgn::test
