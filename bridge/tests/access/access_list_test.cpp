/*
 * Pins down which calls a page may make and which addresses may be opened outside the application.
 * The first two tests run check_call over each pairing of an operation with a window label, so
 * they show that the operation alone decides. The others feed addresses to check_external_address,
 * first by scheme and then by the fields of a mail address's query. Refusals are checked with
 * their exact message, which ends in the refused text.
 */
#include "bridge/src/access/access_list.h"

#include <gtest/gtest.h>

#include <string>

namespace access_access_list_test
{

using bridge::access::check_call;
using bridge::access::check_external_address;

// A project window's UUID, two named windows, an empty label and an unknown one; the answers must
// be the same for each.
constexpr std::string_view window_labels[] = {"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b", "settings",
                                              "acknowledgements", "", "some other window"};

TEST(CheckCall, AllowsTheExposedOperationsFromEveryWindow)
{
    const std::string_view exposed[] = {
        "invoke",         "window.is_focused", "window.show", "window.set_focus",    "window.set_min_width",
        "window.close",   "window.destroy",    "window.list", "window.create",       "menu.set",
        "dialog.message", "dialog.open",       "dialog.save", "clipboard.read_text", "clipboard.write_text",
        "open_external",
    };
    // Without the count, an operation newly allowed in the program but not listed here would go
    // unnoticed.
    EXPECT_EQ(bridge::access::allowed_operations().size(), std::size(exposed));
    for (std::string_view label : window_labels)
    {
        for (std::string_view op : exposed)
        {
            SCOPED_TRACE(std::string(label) + " " + std::string(op));
            EXPECT_TRUE(check_call(op, label).ok());
        }
    }
}

TEST(CheckCall, RefusesEveryOtherOperationFromEveryWindow)
{
    // The list ends with near misses: "Invoke", "invoke " and "window." are refused, so names are
    // matched whole, with case and spaces counting.
    const std::string_view refused[] = {
        "window.set_title",
        "window.set_size",
        "window.minimize",
        "window.start_dragging",
        "clipboard.read_image",
        "clipboard.write_image",
        "clipboard.read_html",
        "clipboard.clear",
        "fs.read_file",
        "fs.write_file",
        "fs.remove",
        "path.resolve",
        "image.from_path",
        "tray.new",
        "updater.check",
        "updater.install",
        "process.restart",
        "process.exit",
        "opener.open_url",
        "os.hostname",
        "webview.close",
        "Invoke",
        "invoke ",
        "",
        "window.",
    };
    for (std::string_view label : window_labels)
    {
        for (std::string_view op : refused)
        {
            SCOPED_TRACE(std::string(label) + " " + std::string(op));
            const base::Result<void> result = check_call(op, label);
            // Ends the test before the error of a successful result would be read.
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().message, "the page may not call " + std::string(op));
        }
    }
}

TEST(CheckExternalAddress, OpensWebAndMailAddressesOnly)
{
    // Schemes match in either case but as a whole: "HTTPS" opens and "httpx" does not. A text
    // without a scheme, such as "example.org", is refused rather than completed.
    const std::pair<std::string_view, bool> cases[] = {
        {"https://example.org/notes", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:someone@example.org", true},
        {"MailTo:someone@example.org", true},
        {"mailto:someone@example.org?subject=Corvane%20Feedback", true},
        {"mailto:someone@example.org?Subject=a&body=b%0Ac", true},
        {"file:///home/someone/project.corvane", false},
        {"FILE:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"vessik://localhost/settings", false},
        {"ftp://example.org", false},
        {"httpx://example.org", false},
        {"/usr/bin/xterm", false},
        {"relative/path", false},
        {"example.org", false},
        {"", false},
    };
    for (const auto& [address, opens] : cases)
    {
        SCOPED_TRACE(std::string(address));
        const base::Result<void> result = check_external_address(address);
        EXPECT_EQ(result.ok(), opens);
        if (!result.ok())
        {
            EXPECT_EQ(result.error().message,
                      "only web and mail addresses can be opened: " + std::string(address));
        }
    }
}

TEST(CheckExternalAddress, MailAddressesCarryOnlyASubjectAndABody)
{
    // One bad field spoils the whole address, even after a good subject, and "%61ttach", which
    // decodes to "attach", is refused too. An empty field counts as bad as well: a "?" with
    // nothing behind it, or the "&" after "subject=a".
    for (std::string_view address :
         {"mailto:someone@example.org?attach=/home/someone/.ssh/id_ed25519",
          "mailto:someone@example.org?subject=Hi&attach=%2Fetc%2Fpasswd",
          "MAILTO:a@example.org?body=x&cc=b@example.org", "mailto:a@example.org?%61ttach=/etc/passwd",
          "mailto:a@example.org?", "mailto:a@example.org?subject=a&"})
    {
        SCOPED_TRACE(std::string(address));
        const base::Result<void> result = check_external_address(address);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message,
                  "a mail address may carry only a subject and a body: " + std::string(address));
    }
    // Web addresses keep their queries.
    EXPECT_TRUE(check_external_address("https://example.org/?attach=1").ok());
}

} // namespace access_access_list_test
