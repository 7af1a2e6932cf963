#include "bridge/src/platform/emitter.h"
#include "bridge/src/platform/page_message.h"
#include "bridge/src/services/file_dialogs.h"
#include "bridge/src/services/file_drops_gtk.h"
#include "bridge/src/services/open_external.h"
#include "bridge/src/services/page_services.h"
#include "bridge/tests/window/native_gtk.h"
#include "bridge/tests/window/support.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <deque>

namespace window_services_page_services_test
{

using bridge::services::ChosenPath;
using bridge::services::ChosenPaths;
using bridge::services::FileFilter;
using bridge::services::OpenOptions;
using bridge::services::SaveOptions;
using bridge_window_tests::Call;
using bridge_window_tests::native_window;
using bridge_window_tests::run_until;

// Records what each chooser was asked and answers from a script, as a user would.
class FakeFileChooser final : public bridge::services::FileChooser
{
public:
    struct Asked
    {
        std::string parent;
        std::optional<OpenOptions> open;
        std::optional<SaveOptions> save;
    };
    void open(const bridge::platform::Window* parent, const OpenOptions& options,
              std::function<void(ChosenPaths)> done) override
    {
        asked.push_back({parent != nullptr ? parent->label() : "", options, std::nullopt});
        done(next_paths());
    }
    void save(const bridge::platform::Window* parent, const SaveOptions& options,
              std::function<void(ChosenPath)> done) override
    {
        asked.push_back({parent != nullptr ? parent->label() : "", std::nullopt, options});
        const ChosenPaths paths = next_paths();
        done(paths ? ChosenPath(paths->front()) : ChosenPath());
    }

    std::vector<Asked> asked;
    std::deque<ChosenPaths> answers;

private:
    ChosenPaths next_paths()
    {
        ChosenPaths next = answers.front();
        answers.pop_front();
        return next;
    }
};

class FakeLauncher final : public bridge::services::Launcher
{
public:
    base::Result<void> launch(std::string_view address) const override
    {
        launched.emplace_back(address);
        return {};
    }
    mutable std::vector<std::string> launched;
};

// Stands in for a drag's source: takes every drag as one of URIs and records what the view asks of it.
class FakeDragPeer final : public bridge::services::DragPeer
{
public:
    bool offers_uris(GdkDragContext*) const override { return true; }
    void request_uris(GtkWidget*, GdkDragContext*, guint) const override { asked.push_back("request"); }
    void report_status(GdkDragContext*, bool accepts, guint) const override
    {
        asked.push_back(accepts ? "accept" : "refuse");
    }
    void finish(GdkDragContext*, bool took, guint) const override
    {
        asked.push_back(took ? "took" : "failed");
    }
    mutable std::vector<std::string> asked;
};

class PageServicesTest : public bridge_window_tests::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (app_ == nullptr)
            return;
        bridge::services::register_page_services(
            *app_, {files_, launcher_, drags_},
            std::make_shared<bridge::platform::AppEmitter>(app_->handle()));
    }

    // Calls the page operation and returns how it settled: "ok " and the answer as JSON, or "error " and
    // the error. `answer` runs once the call is on its way, for what the user does meanwhile.
    std::string call(bridge::platform::Window& window, std::string_view op, std::string_view args,
                     const std::function<void()>& answer = {})
    {
        const std::size_t before = calls_of("settled").size();
        window.evaluate("window.__vessik.invoke(" + bridge::platform::json_string(op) + ", " +
                        std::string(args) +
                        R"js().then(
              (value) => "ok " + JSON.stringify(value), (error) => "error " + error)
            .then((text) => window.__vessik.invoke("invoke", {cmd: "settled", args: {text}}));)js");
        if (answer)
            answer();
        if (!await_calls("settled", before + 1))
            return "unsettled";
        return calls_of("settled").back().args.member("text").as_string();
    }

    std::shared_ptr<FakeFileChooser> files_ = std::make_shared<FakeFileChooser>();
    std::shared_ptr<FakeLauncher> launcher_ = std::make_shared<FakeLauncher>();
    std::shared_ptr<FakeDragPeer> drags_ = std::make_shared<FakeDragPeer>();
};

TEST_F(PageServicesTest, FileDialogsAnswerThePathsOrNullAndPassTheirOptions)
{
    auto window = open("main");
    struct Case
    {
        std::string_view op;
        std::string_view args;
        ChosenPaths answer;
        std::string_view settled;
        std::optional<OpenOptions> open;
        std::optional<SaveOptions> save;
    };
    const std::vector<FileFilter> audio = {{"Audio", {"wav", "flac"}}};
    const std::vector<FileFilter> project = {{"Corvane", {"corvane"}}};
    const Case cases[] = {
        {"dialog.open",
         R"({title: null, directory: false, multiple: true, filters: [{name: "Audio", extensions: ["wav", "flac"]}]})",
         std::vector<std::string>{"/a/kick.wav", "/a/snare.wav"}, R"(ok ["/a/kick.wav","/a/snare.wav"])",
         OpenOptions{std::nullopt, false, true, audio}, std::nullopt},
        {"dialog.open",
         R"({title: null, directory: false, multiple: true, filters: [{name: "Audio", extensions: ["wav", "flac"]}]})",
         std::nullopt, "ok null", OpenOptions{std::nullopt, false, true, audio}, std::nullopt},
        {"dialog.open", R"({title: "Import Folder", directory: true, multiple: false, filters: []})",
         std::vector<std::string>{"/a/Loops"}, R"(ok ["/a/Loops"])",
         OpenOptions{"Import Folder", true, false, {}}, std::nullopt},
        {"dialog.open", R"({title: null, directory: true, multiple: false, filters: []})", std::nullopt,
         "ok null", OpenOptions{std::nullopt, true, false, {}}, std::nullopt},
        {"dialog.save", R"({title: null, filters: [{name: "Corvane", extensions: ["corvane"]}]})",
         std::vector<std::string>{"/a/Song.corvane"}, R"(ok "/a/Song.corvane")", std::nullopt,
         SaveOptions{std::nullopt, project}},
        {"dialog.save", R"({title: null, filters: [{name: "Corvane", extensions: ["corvane"]}]})",
         std::nullopt, "ok null", std::nullopt, SaveOptions{std::nullopt, project}},
        {"dialog.open", R"({title: null, directory: false, multiple: false, filters: []})",
         std::vector<std::string>{"/a/caf\xe9.wav"},
         "error the chosen path is not UTF-8 text, which the page cannot hold", OpenOptions{}, std::nullopt},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(std::string(row.op) + " " + std::string(row.args));
        files_->asked.clear();
        files_->answers = {row.answer};
        EXPECT_EQ(call(window, row.op, row.args), row.settled);
        ASSERT_EQ(files_->asked.size(), 1u);
        EXPECT_EQ(files_->asked[0].parent, "main");
        EXPECT_EQ(files_->asked[0].open, row.open);
        EXPECT_EQ(files_->asked[0].save, row.save);
    }

    // Options it cannot read never reach the chooser.
    files_->asked.clear();
    EXPECT_EQ(
        call(window, "dialog.save", R"({title: 3, filters: []})"),
        "error a save dialog takes a \"title\" text or null and \"filters\": a list of {\"name\": text, "
        "\"extensions\": list of texts}");
    EXPECT_TRUE(files_->asked.empty());
}

TEST_F(PageServicesTest, MessageBoxAnswersThePageWithTheChosenButton)
{
    auto window = open("main");
    GtkWindow* parent = native_window("main").window;
    const auto respond = [&](GtkResponseType response)
    {
        return [parent, response]
        {
            GtkWindow* dialog = nullptr;
            ASSERT_TRUE(run_until(
                [&]
                {
                    GList* windows = gtk_window_list_toplevels();
                    for (GList* entry = windows; entry != nullptr; entry = entry->next)
                        if (GTK_IS_MESSAGE_DIALOG(entry->data) &&
                            gtk_widget_get_visible(GTK_WIDGET(entry->data)))
                            dialog = GTK_WINDOW(entry->data);
                    g_list_free(windows);
                    return dialog != nullptr;
                }));
            EXPECT_EQ(gtk_window_get_transient_for(dialog), parent);
            EXPECT_STREQ(gtk_window_get_title(dialog), "Unsaved Changes");
            gtk_dialog_response(GTK_DIALOG(dialog), response);
        };
    };
    const std::string_view args =
        R"({message: "Save changes?", title: "Unsaved Changes", kind: "warning", buttons: "save_dont_save_cancel"})";
    EXPECT_EQ(call(window, "dialog.message", args, respond(GTK_RESPONSE_REJECT)), R"(ok "dont_save")");
    EXPECT_EQ(call(window, "dialog.message", args, respond(GTK_RESPONSE_DELETE_EVENT)), R"(ok "cancel")");
    EXPECT_EQ(
        call(window, "dialog.message", R"({message: "m", title: "t", kind: "question"})"),
        "error a message box takes a \"message\" and a \"title\" as texts, a \"kind\" of \"info\", "
        "\"warning\" or \"error\" and \"buttons\" of \"ok\", \"ok_cancel\" or \"save_dont_save_cancel\"");
}

TEST_F(PageServicesTest, ClipboardTextReadsBackAndAnEmptyClipboardReadsEmpty)
{
    auto window = open("main");
    EXPECT_EQ(call(window, "clipboard.write_text", R"({text: "Bass \u2014 take 2\n\"final\""})"), "ok null");
    EXPECT_EQ(call(window, "clipboard.read_text", "{}"), R"(ok "Bass — take 2\n\"final\"")");
    EXPECT_EQ(call(window, "clipboard.write_text", R"({text: 5})"),
              "error writing the clipboard takes the text \"text\"");

    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    EXPECT_EQ(call(window, "clipboard.read_text", "{}"), R"(ok "")");
}

TEST_F(PageServicesTest, OpensWebAndMailAddressesAndRefusesTheRestAndTheUpdater)
{
    auto window = open("main");
    EXPECT_EQ(call(window, "open_external",
                   R"({address: "mailto:feedback@corvane.example?subject=Corvane%20Feedback"})"),
              "ok null");
    EXPECT_EQ(call(window, "open_external", R"({address: "file:///usr/bin/xterm"})"),
              "error only web and mail addresses can be opened: file:///usr/bin/xterm");
    EXPECT_EQ(call(window, "open_external", R"({url: "https://corvane.example"})"),
              "error opening an address takes it as the text \"address\"");
    EXPECT_EQ(launcher_->launched,
              std::vector<std::string>{"mailto:feedback@corvane.example?subject=Corvane%20Feedback"});

    // Nothing of the updater, the process, the file system or the opener reaches a page.
    for (const std::string_view op : {"updater.check", "updater.download_and_install", "process.restart",
                                      "fs.read_text_file", "opener.open_path"})
        EXPECT_EQ(call(window, op, "{}"), "error the page may not call " + std::string(op)) << op;
}

// A real selection holding the URIs, as a drag's source hands them over.
GtkSelectionData* uri_selection(const std::vector<std::string>& uris)
{
    static std::vector<std::string> offered;
    offered = uris;
    GtkClipboard* board = gtk_clipboard_get(gdk_atom_intern_static_string("VESSIK_TEST_DRAG"));
    static const GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_clipboard_set_with_data(
        board, &target, 1,
        [](GtkClipboard*, GtkSelectionData* selection, guint, gpointer)
        {
            std::vector<gchar*> list;
            for (std::string& uri : offered)
                list.push_back(uri.data());
            list.push_back(nullptr);
            gtk_selection_data_set_uris(selection, list.data());
        },
        nullptr, nullptr);
    return gtk_clipboard_wait_for_contents(board, gdk_atom_intern_static_string("text/uri-list"));
}

TEST_F(PageServicesTest, FilesDroppedOnTheViewReachItsPageAndNeverNavigateIt)
{
    auto window = open("main");
    WebKitWebView* view = native_window("main").view;
    ASSERT_NE(view, nullptr);
    const std::string address = webkit_web_view_get_uri(view);
    window.evaluate(R"js(window.__vessik.listen("drag_drop", (payload) =>
        window.__vessik.invoke("invoke", {cmd: "drag", args: {text: JSON.stringify(payload)}}));)js");
    ASSERT_TRUE(bridge_window_tests::evaluate(window, "1").ok());

    GdkDragContext* context = GDK_DRAG_CONTEXT(g_object_new(GDK_TYPE_DRAG_CONTEXT, nullptr));
    GtkSelectionData* selection = uri_selection(
        {"file:///home/a/kick%20one.wav", "file:///home/a/Loops", "https://corvane.example/x.wav"});
    ASSERT_NE(selection, nullptr);
    const auto motion = [&](gint x, gint y)
    {
        gboolean handled = FALSE;
        g_signal_emit_by_name(view, "drag-motion", context, x, y, 0u, &handled);
        EXPECT_TRUE(handled);
    };
    const auto data = [&]
    { g_signal_emit_by_name(view, "drag-data-received", context, 0, 0, selection, 0u, 0u); };

    motion(40, 30);
    data();
    motion(50, 60);
    // GTK's leave before its drop.
    g_signal_emit_by_name(view, "drag-leave", context, 0u);
    gboolean dropped = FALSE;
    g_signal_emit_by_name(view, "drag-drop", context, 55, 65, 0u, &dropped);
    EXPECT_TRUE(dropped);
    data();
    // A second drag that leaves.
    motion(5, 5);
    data();
    g_signal_emit_by_name(view, "drag-leave", context, 0u);

    ASSERT_TRUE(await_calls("drag", 5));
    std::vector<std::string> heard;
    for (const Call& drag : calls_of("drag"))
        heard.push_back(drag.args.member("text").as_string());
    EXPECT_EQ(
        heard,
        (std::vector<std::string>{
            R"({"type":"enter","paths":["/home/a/kick one.wav","/home/a/Loops"],"position":{"x":40,"y":30}})",
            R"({"type":"over","position":{"x":50,"y":60}})",
            R"({"type":"drop","paths":["/home/a/kick one.wav","/home/a/Loops"],"position":{"x":55,"y":65}})",
            R"({"type":"enter","paths":["/home/a/kick one.wav","/home/a/Loops"],"position":{"x":5,"y":5}})",
            R"({"type":"leave"})",
        }));
    EXPECT_EQ(drags_->asked, (std::vector<std::string>{"request", "accept", "accept", "request", "took",
                                                       "request", "accept"}));
    EXPECT_EQ(webkit_web_view_get_uri(view), address);
    gtk_selection_data_free(selection);
    g_object_unref(context);
}

TEST_F(PageServicesTest, TheToolkitPeerLeavesADragBegunInThePageToTheView)
{
    auto window = open("main");
    WebKitWebView* view = native_window("main").view;
    ASSERT_NE(view, nullptr);
    // What WebKit offers for a link or an image dragged within the page.
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(targets, 0);
    GdkDragContext* inside =
        gtk_drag_begin_with_coordinates(GTK_WIDGET(view), targets, GDK_ACTION_COPY, 1, nullptr, 10, 10);
    gtk_target_list_unref(targets);
    ASSERT_NE(inside, nullptr);
    EXPECT_FALSE(bridge::services::make_toolkit_drag_peer()->offers_uris(inside));
    gtk_drag_cancel(inside);
}

} // namespace window_services_page_services_test
