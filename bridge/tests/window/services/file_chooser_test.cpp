#include "bridge/src/services/file_dialogs.h"
#include "bridge/tests/window/native_gtk.h"
#include "bridge/tests/window/support.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace window_services_file_chooser_test
{

using bridge::services::ChosenPath;
using bridge::services::ChosenPaths;
using bridge_window_tests::native_window;
using bridge_window_tests::run_until;
using bridge_window_tests::WindowTest;

// The chooser dialog showing now: without a desktop portal the native chooser shows GTK's own.
GtkFileChooserDialog* shown_chooser()
{
    GtkFileChooserDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry != nullptr; entry = entry->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(entry->data) && gtk_widget_get_visible(GTK_WIDGET(entry->data)))
            found = GTK_FILE_CHOOSER_DIALOG(entry->data);
    g_list_free(windows);
    return found;
}

GtkFileChooserDialog* await_chooser()
{
    GtkFileChooserDialog* chooser = nullptr;
    EXPECT_TRUE(run_until([&] { return (chooser = shown_chooser()) != nullptr; }));
    return chooser;
}

std::vector<std::string> filter_names(GtkFileChooser* chooser)
{
    std::vector<std::string> names;
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    for (GSList* filter = filters; filter != nullptr; filter = filter->next)
        names.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(filter->data)));
    g_slist_free(filters);
    return names;
}

class SystemFileChooserTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() /
                  ("vessik-chooser-" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(folder_);
        for (const char* name : {"Snare.WAV", "notes.txt"})
            std::ofstream(folder_ / name) << "RIFF";
    }
    void TearDown() override
    {
        // A chooser a failed test left open would stand in for the next test's.
        if (GtkFileChooserDialog* left = shown_chooser())
            gtk_widget_destroy(GTK_WIDGET(left));
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
    std::shared_ptr<bridge::services::FileChooser> chooser_ = bridge::services::make_system_file_chooser();
};

TEST_F(SystemFileChooserTest, OpenShowsItsOptionsOverTheWindowAndAnswersTheChosenFile)
{
    auto window = open("main");
    std::vector<ChosenPaths> answers;
    chooser_->open(&window, {"Import Audio", false, true, {{"Audio", {"wav", "flac"}}, {"Any", {}}}},
                   [&](ChosenPaths paths) { answers.push_back(std::move(paths)); });
    GtkFileChooserDialog* dialog = await_chooser();
    ASSERT_NE(dialog, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), native_window("main").window);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Import Audio");
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
    EXPECT_EQ(filter_names(chooser), (std::vector<std::string>{"Audio", "Any"}));
    // The filter takes an extension in any letter case.
    GtkFileFilterInfo info{GTK_FILE_FILTER_DISPLAY_NAME, nullptr, nullptr, "Snare.WAV", nullptr};
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    EXPECT_TRUE(gtk_file_filter_filter(GTK_FILE_FILTER(filters->data), &info));
    info.display_name = "notes.txt";
    EXPECT_FALSE(gtk_file_filter_filter(GTK_FILE_FILTER(filters->data), &info));
    g_slist_free(filters);

    // The chooser selects a file only once it has loaded the file's folder; the filter lets it show.
    ASSERT_TRUE(gtk_file_chooser_select_filename(chooser, (folder_ / "Snare.WAV").c_str()));
    ASSERT_TRUE(run_until(
        [&]
        {
            g_autofree char* name = gtk_file_chooser_get_filename(chooser);
            return name != nullptr;
        }));
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(run_until([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<ChosenPaths>{std::vector<std::string>{folder_ / "Snare.WAV"}});
}

TEST_F(SystemFileChooserTest, EachChooserAnswersNoneWhenCancelled)
{
    auto window = open("main");
    std::vector<std::string> answered;
    chooser_->open(&window, {std::nullopt, true, false, {}},
                   [&](ChosenPaths paths) { answered.push_back(paths ? "folder" : "none"); });
    GtkFileChooserDialog* folder = await_chooser();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(folder)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    gtk_dialog_response(GTK_DIALOG(folder), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(run_until([&] { return answered.size() == 1 && shown_chooser() == nullptr; }));

    chooser_->save(&window, {"Save As", {{"Corvane", {"corvane"}}}},
                   [&](ChosenPath path) { answered.push_back(path ? *path : "none"); });
    GtkFileChooserDialog* save = await_chooser();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(save)), GTK_FILE_CHOOSER_ACTION_SAVE);
    EXPECT_EQ(filter_names(GTK_FILE_CHOOSER(save)), std::vector<std::string>{"Corvane"});
    gtk_dialog_response(GTK_DIALOG(save), GTK_RESPONSE_DELETE_EVENT);
    ASSERT_TRUE(run_until([&] { return answered.size() == 2; }));
    EXPECT_EQ(answered, (std::vector<std::string>{"none", "none"}));
}

} // namespace window_services_file_chooser_test
