// The asset table built from dist/, the page's policy, and the build step that refuses a page
// the policy could not cover.

#include "fixture.hpp"

#include "assets.hpp"
#include "csp.hpp"
#include "origin.hpp"

#include <array>
#include <cstdio>
#include <regex>
#include <set>
#include <sys/wait.h>

namespace pennaloft::testing {
namespace {

// Compares what the program serves with the dist folder it was built from, and runs the packing
// program on pages made here. The asset tests look up, unpack and compare files; the policy test
// has openssl compute the script hash, so that the expected value does not come from the code
// under test. The packing tests cover the script check both as a function and as a child process
// with its exit status. The last test covers which addresses the window may go to.
const fs::path dist_folder = PENNALOFT_TEST_DIST;

// The redirection is appended to the end of the command, so in a pipeline it applies to the last
// program. If popen fails, the output is empty and *status keeps the caller's value.
std::string run(const std::string& command, int* status = nullptr)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 4096> buffer;
    std::size_t count;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), count);
    // pclose waits for the shell and gives its wait status, so it comes after the output is read
    // to its end. A command ended by a signal is reported as -1.
    int result = ::pclose(pipe);
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// Counts matches that do not overlap, since the search goes on behind the whole match. The part
// must not be empty, or the search would never advance.
std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(AssetTable, EveryFileOfDistUnpacksToItsBytes)
{
    const auto& table = embedded_assets();
    std::set<std::string> packed;
    for (std::size_t index = 0; index < table.count; ++index)
        packed.insert(table.entries[index].path);

    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dist_folder)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        // Table paths start with a slash and use forward slashes, so the relative path is brought
        // into that form.
        std::string path = "/" + fs::relative(entry.path(), dist_folder).generic_string();
        SCOPED_TRACE(path);
        const PackedAsset* asset = find_asset(table, path);
        ASSERT_NE(asset, nullptr);
        auto bytes = unpack(*asset);
        ASSERT_TRUE(bytes.ok()) << bytes.error().message;
        EXPECT_EQ(*bytes, read_bytes(entry.path()));
        // Packing may add a few bytes to a file that does not compress: an empty file may take up
        // to 15.
        EXPECT_LT(asset->packed_size, asset->size + 16);
    }
    // Every file was found under its own path, so equal counts also prove that the table holds
    // nothing that is missing from dist.
    EXPECT_EQ(files, table.count);
    EXPECT_TRUE(packed.count("/index.html") && packed.count("/OFL.txt"));
}

TEST(AssetTable, MediaTypesByExtension)
{
    EXPECT_EQ(media_type("/index.html"), "text/html");
    EXPECT_EQ(media_type("/OFL.txt"), "text/plain");
    EXPECT_EQ(media_type("/fonts/lora-latin-400-normal.woff2"), "font/woff2");
    EXPECT_EQ(media_type("/unknown.bin"), "application/octet-stream");
}

// A path has to match an entry exactly: the root does not stand for index.html, case counts, and
// neither dot segments nor percent escapes are resolved.
TEST(AssetTable, PathsOutsideTheTableGetNothing)
{
    for (const char* path : {"/", "", "index.html", "/index.html/", "/../index.html", "/fonts/", "/Pennaloft.ico",
                             "/INDEX.HTML", "/index.html%00"})
        EXPECT_FALSE(serve(embedded_assets(), path).has_value()) << path;
}

TEST(ContentSecurityPolicy, PageCarriesThePolicyWithTheScriptHashAndAFreshNonce)
{
    std::string page_source = read_bytes(dist_folder / "index.html");
    // The script as the page's author sees it: everything between "<script>" and "</script>".
    auto open = page_source.find("<script>");
    auto close = page_source.find("</script>", open);
    // If the opening tag is missing, the second search starts at npos and finds nothing either, so
    // both positions are checked before they are used.
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    // The process id keeps test processes that run at the same time from sharing the file.
    fs::path script_file = fs::temp_directory_path() / ("pennaloft-script-" + std::to_string(::getpid()));
    // 8 is the length of the opening tag. The hash covers the exact bytes between the tags, line
    // breaks and spaces included.
    write_bytes(script_file, page_source.substr(open + 8, close - open - 8));
    int status = 0;
    std::string hash = run("openssl dgst -sha256 -binary < '" + script_file.string() + "' | base64 -w0", &status);
    // Removed before the checks, so that a failed one leaves no file behind.
    fs::remove(script_file);
    ASSERT_EQ(status, 0) << hash;
    // The status is that of base64, the last program in the pipe, so the length is what shows that
    // a digest came through: 32 bytes make 44 characters.
    ASSERT_EQ(hash.size(), 44u) << hash;

    auto first = serve(embedded_assets(), "/index.html");
    auto second = serve(embedded_assets(), "/index.html");
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->content_security_policy && second->content_security_policy);
    EXPECT_EQ(first->media_type, "text/html");

    std::smatch nonce;
    ASSERT_TRUE(std::regex_search(*first->content_security_policy, nonce, std::regex("'nonce-([A-Za-z0-9+/=]+)'")));
    EXPECT_EQ(nonce[1].str().size(), 24u) << "128 bits of base64";
    // The nonce is taken from the policy itself and put back into the expected text, so everything
    // else has to match to the character, including the order of the directives.
    EXPECT_EQ(*first->content_security_policy,
              "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-" + hash
                  + "'; style-src 'self' 'unsafe-inline' 'nonce-" + nonce[1].str()
                  + "'; img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; frame-src 'none'; "
                    "child-src 'none'");

    // Every placeholder in the page becomes this response's nonce; no two responses share one.
    std::size_t placeholders = count_of(page_source, std::string(style_nonce_placeholder));
    // Without a placeholder in the source, the zero count below would prove nothing.
    ASSERT_GE(placeholders, 1u);
    EXPECT_EQ(count_of(first->body, std::string(style_nonce_placeholder)), 0u);
    EXPECT_EQ(count_of(first->body, "nonce=\"" + nonce[1].str() + "\""), count_of(page_source, "nonce=\"__PENNALOFT_STYLE_NONCE__\""));
    EXPECT_NE(*first->content_security_policy, *second->content_security_policy);
    // With the nonces taken out of the body and the placeholders out of the source, the sizes must
    // agree, so the replacement neither added nor lost other text.
    EXPECT_EQ(first->body.size() - placeholders * nonce[1].str().size(),
              page_source.size() - placeholders * style_nonce_placeholder.size());

    // Other files carry no policy of their own.
    EXPECT_FALSE(serve(embedded_assets(), "/OFL.txt")->content_security_policy.has_value());
}

TEST(ContentSecurityPolicy, Base64MatchesTheStandardAlphabet)
{
    // The inputs cover both paddings and none. The bytes FB FF split into the values 62, 63 and
    // 60, which reach the two signs of the alphabet: +, / and 8.
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64("\xFB\xFF"), "+/8=");
}

TEST(PagePacking, PageTheHashCannotCoverIsRefused)
{
    const std::string style = "<style nonce=\"__PENNALOFT_STYLE_NONCE__\">b{}</style>";
    // In the first page the inner tag is text within the script and must not count as a second
    // element. The second page shows that tag names match in either case.
    struct Case {
        std::string page;
        const char* error_part; // nullptr: accepted
    } cases[] = {
        {style + "<script>let a = '<script>';</script>", nullptr},
        {style + "<SCRIPT>go()</SCRIPT>", nullptr},
        {style + "<p>no script</p>", "no script element"},
        {style + "<script>a()</script><script>b()</script>", "more than one"},
        {style + "<script src=\"x.js\"></script>", "loads a file"},
        {"<style>b{}</style><script>a()</script>", "nonce"},
        {style + "<script>never closed", "not closed"},
    };
    for (const auto& c : cases) {
        auto script = inline_script(c.page);
        if (!c.error_part) {
            EXPECT_TRUE(script.ok()) << c.page << ": " << script.error().message;
        } else {
            ASSERT_FALSE(script.ok()) << c.page;
            EXPECT_NE(script.error().message.find(c.error_part), std::string::npos) << script.error().message;
        }
    }
}

// Runs the real program twice on the same folder. Only the page changes in between, so the success
// of the second run shows that the first was refused for its page.
TEST(PagePacking, BuildStepFailsOnABadPage)
{
    fs::path folder = fs::temp_directory_path() / ("pennaloft-dist-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    write_bytes(folder / "index.html", "<style nonce=\"__PENNALOFT_STYLE_NONCE__\"></style><script>a()</script><script>b()</script>");
    int status = 0;
    std::string output = run(std::string("'") + PENNALOFT_TEST_PACK_ASSETS + "' '" + folder.string() + "' '"
                                 + (folder / "out.cpp").string() + "'",
                             &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("more than one script element"), std::string::npos) << output;
    // A refused page must leave no output behind that a later build step could pick up.
    EXPECT_FALSE(fs::exists(folder / "out.cpp"));

    write_bytes(folder / "index.html", "<style nonce=\"__PENNALOFT_STYLE_NONCE__\"></style><script>a()</script>");
    output = run(std::string("'") + PENNALOFT_TEST_PACK_ASSETS + "' '" + folder.string() + "' '"
                     + (folder / "out.cpp").string() + "'",
                 &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(fs::exists(folder / "out.cpp"));
    fs::remove_all(folder);
}

TEST(Origin, OnlyTheAppOriginAndItsOwnBlobsAreReachable)
{
    // The refused app addresses are near misses of the origin: a longer host that begins with
    // localhost, localhost as the user name before another host, an added port and another host.
    // Comparing just the beginning of the address would let the first three through. A blob
    // address is judged by the origin inside it.
    struct Case {
        const char* uri;
        bool allowed;
    } cases[] = {
        {"app://localhost/index.html", true},
        {"app://localhost/index.html?x=1#top", true},
        {"blob:app://localhost/0b1c2d3e-0000-4000-8000-000000000000", true},
        {"about:blank", true},
        {"app://localhost.evil.example/index.html", false},
        {"app://localhost@evil.example/index.html", false},
        {"app://localhost:8080/index.html", false},
        {"app://other/index.html", false},
        {"https://example.com/", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<script>1</script>", false},
        {"blob:https://example.com/uuid", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(navigation_allowed(c.uri), c.allowed) << c.uri;
    // The path used for the asset lookup drops the query, since table entries have none.
    EXPECT_EQ(app_path("app://localhost/fonts/a.woff2?v=2"), "/fonts/a.woff2");
}

} // namespace
} // namespace pennaloft::testing
