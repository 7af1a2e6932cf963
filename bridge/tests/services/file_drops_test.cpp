/*
 * Follows dropped files from their URIs to the events a page receives. The first tests turn file
 * URIs into local paths, leaving out what names no local file. The others drive FileDrag through
 * motion, received, leave, settle_leave and drop, checking both what each call returns and the
 * JSON that reaches the emitter. The order of calls matters: the URIs arrive later than the motion
 * or drop that asked for them, and a leave counts only once it is settled without a drop.
 */
#include "bridge/src/services/file_drops.h"
#include "bridge/tests/support/recording_emitter.h"

#include <gtest/gtest.h>

namespace services_file_drops_test
{

using bridge::services::DropPoint;
using bridge::services::FileDrag;
using bridge_test::EmittedEvent;
using bridge_test::RecordingEmitter;

TEST(PathOfFileUri, DecodesLocalFilesAndSkipsEverythingElse)
{
    struct Case
    {
        std::string_view uri;
        std::optional<std::string> path;
    };
    // Scheme and host match in any letter case, and the host may be empty, localhost or absent
    // along with its slashes. Escapes are decoded once, so a%25b becomes a%b. A cut or non-hex
    // escape, a zero byte, or bytes that are not UTF-8 give no path at all rather than a partly
    // decoded one.
    const Case cases[] = {
        {"file:///home/a/kick.wav", "/home/a/kick.wav"},
        {"file:///home/a/My%20Song.corvane/", "/home/a/My Song.corvane/"},
        {"file://localhost/tmp/a%25b", "/tmp/a%b"},
        {"FILE://LocalHost/tmp/x", "/tmp/x"},
        {"file:///tmp/caf%C3%A9%2Ewav", "/tmp/café.wav"},
        {"file:///", "/"},
        {"file://otherhost/tmp/x", std::nullopt},
        {"https://corvane.example/kick.wav", std::nullopt},
        {"/home/a/kick.wav", std::nullopt},
        {"file:", std::nullopt},
        {"file://", std::nullopt},
        {"file:/home/a/kick.wav", "/home/a/kick.wav"},
        {"file:///tmp/bad%2", std::nullopt},
        {"file:///tmp/bad%zz", std::nullopt},
        {"file:///tmp/nul%00.wav", std::nullopt},
        {"file:///tmp/caf%E9.wav", std::nullopt},
        // An escaped slash is part of a name, which no local path can hold: decoding it would name another
        // file.
        {"file:///tmp/a%2Fb.wav", std::nullopt},
        {"file:///tmp/a%2fb.wav", std::nullopt},
        {std::string_view("file:///tmp/a\0/b", 16), std::nullopt},
    };
    for (const Case& row : cases)
        EXPECT_EQ(bridge::services::path_of_file_uri(row.uri), row.path) << row.uri;
}

TEST(PathsOfUris, KeepsTheFilesInTheirOrder)
{
    EXPECT_EQ(bridge::services::paths_of_uris(
                  {"file:///a/kick.wav", "https://corvane.example", "file:///a/Loops", "mailto:a@b.example"}),
              (std::vector<std::string>{"/a/kick.wav", "/a/Loops"}));
}

class FileDragTest : public ::testing::Test
{
protected:
    // Declared before drag_, whose initializer copies this pointer: members are initialized in
    // declaration order.
    std::shared_ptr<RecordingEmitter> emitter_ = std::make_shared<RecordingEmitter>();
    FileDrag drag_{emitter_, "project"};

    // Returns the payloads in the order recorded, and checks on the way that each event went to
    // the label given to drag_ under the name drag_drop.
    std::vector<std::string> payloads() const
    {
        std::vector<std::string> sent;
        for (const EmittedEvent& event : emitter_->events())
        {
            EXPECT_EQ(event.label, "project");
            EXPECT_EQ(event.name, "drag_drop");
            sent.push_back(event.payload);
        }
        return sent;
    }
};

TEST_F(FileDragTest, EntersOnceTheUrisArriveThenHoversAndDrops)
{
    const std::vector<std::string> uris = {"file:///a/kick.wav", "file:///a/Loops",
                                           "https://corvane.example"};
    // Only the first motion asks for the URIs; the second returns nothing while that request is
    // open.
    EXPECT_EQ(drag_.motion({10, 20}), FileDrag::Step::request_uris);
    // Motions before the URIs arrive only move the point at which the drag enters.
    EXPECT_EQ(drag_.motion({11, 21.5}), FileDrag::Step::nothing);
    EXPECT_TRUE(payloads().empty());
    EXPECT_EQ(drag_.received(uris), FileDrag::Received::entered);
    EXPECT_TRUE(drag_.accepts());
    EXPECT_EQ(drag_.motion({30, 40}), FileDrag::Step::report_status);
    // The toolkit's leave just before its drop is no leave.
    EXPECT_TRUE(drag_.leave());
    // The drop asks for the URIs again and cancels the pending leave, so settle_leave emits
    // nothing. The drop event waits for the reply and uses the drop's point, 31,41, not the last
    // hover at 30,40.
    EXPECT_EQ(drag_.drop({31, 41}), FileDrag::Step::request_uris);
    drag_.settle_leave();
    EXPECT_EQ(drag_.received(uris), FileDrag::Received::dropped);
    EXPECT_TRUE(drag_.accepts());
    // The reply has used up the drop, so a repeated one cannot drop the files twice.
    EXPECT_EQ(drag_.received(uris), FileDrag::Received::ignored);

    EXPECT_EQ(payloads(),
              (std::vector<std::string>{
                  R"({"type":"enter","paths":["/a/kick.wav","/a/Loops"],"position":{"x":11.0,"y":21.5}})",
                  R"({"type":"over","position":{"x":30.0,"y":40.0}})",
                  R"({"type":"drop","paths":["/a/kick.wav","/a/Loops"],"position":{"x":31.0,"y":41.0}})",
              }));
}

TEST_F(FileDragTest, LeavesWhenNoDropFollowsAndStartsAfresh)
{
    drag_.motion({1, 2});
    drag_.received({"https://corvane.example"});
    // Nothing the page can take: the source is told so.
    EXPECT_FALSE(drag_.accepts());
    // The leave is only pending here; settle_leave emits it, as no drop came between.
    EXPECT_TRUE(drag_.leave());
    drag_.settle_leave();
    // A drop after the drag has left has nothing to drop.
    EXPECT_EQ(drag_.drop({1, 2}), FileDrag::Step::nothing);
    EXPECT_EQ(drag_.motion({5, 6}), FileDrag::Step::request_uris);
    // A drag that leaves before its URIs arrive never entered: the page hears nothing of it.
    EXPECT_TRUE(drag_.leave());
    drag_.settle_leave();
    EXPECT_EQ(drag_.received({"file:///late.wav"}), FileDrag::Received::ignored);

    EXPECT_EQ(payloads(), (std::vector<std::string>{
                              R"({"type":"enter","paths":[],"position":{"x":1.0,"y":2.0}})",
                              R"({"type":"leave"})",
                          }));
}

TEST_F(FileDragTest, ADropBeforeTheUrisArriveStillDrops)
{
    drag_.motion({1, 2});
    // The drop overtakes the reply to the first motion. Whichever reply comes first completes it
    // and the second is ignored, so the page gets a drop with no enter before it.
    EXPECT_EQ(drag_.drop({3, 4}), FileDrag::Step::request_uris);
    EXPECT_EQ(drag_.received({"file:///a.wav"}), FileDrag::Received::dropped);
    EXPECT_EQ(drag_.received({"file:///a.wav"}), FileDrag::Received::ignored);
    EXPECT_EQ(payloads(), (std::vector<std::string>{
                              R"({"type":"drop","paths":["/a.wav"],"position":{"x":3.0,"y":4.0}})",
                          }));
}

// The steps return what they would with a working emitter, so the drag's state does not depend on
// the page having received its events.
TEST_F(FileDragTest, AnEmitterThatRefusesLosesOnlyTheEvent)
{
    emitter_->refuse("the application's event loop has ended");
    drag_.motion({1, 2});
    EXPECT_EQ(drag_.received({"file:///a.wav"}), FileDrag::Received::entered);
    EXPECT_EQ(drag_.drop({1, 2}), FileDrag::Step::request_uris);
    EXPECT_EQ(drag_.received({"file:///a.wav"}), FileDrag::Received::dropped);
    EXPECT_TRUE(emitter_->events().empty());
}

} // namespace services_file_drops_test
