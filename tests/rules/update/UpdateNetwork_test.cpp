/*
 * Exercises the HTTP client against a local test server: sizes, in-memory downloads, chunked
 * downloads, schemes, stalls, endless answers and exceptions from the chunk callback. Each server
 * route sets the status, the body, whether and what length is announced, a stall or an endless
 * body, and several routes answer successive requests differently. HeldBytes measures the memory
 * held while each in-memory download runs. The remaining tests cover Ed25519 signature checks and
 * TUpdatePart, which writes name.part beside its target and changes the target only at Commit.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "rules/update/HeldBytes.h"
#include "settings/support/LocalHttpServer.h"
#include "settings/support/TestKeys.h"
#include "rules/update/HttpClient.h"
#include "rules/update/UpdateFiles.h"
#include "rules/update/UpdateRules.h"
#include "rules/update/UpdateSignature.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using test::THttpRoute;
using test::TLocalHttpServer;

// Repeats a to z, so a cut or shifted body never equals the expected text; Bytes(28) is the
// alphabet followed by "ab".
std::string Bytes(size_t size)
{
    std::string text;
    for (size_t i = 0; i < size; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HttpClient, SizesAndBodies)
{
    TLocalHttpServer server;
    const std::string big = Bytes(5000);
    server.Serve("/big", big);
    server.Serve("/empty", "");
    server.Serve("/nolength", THttpRoute{200, "abc", false});
    // Announces 4 bytes but has 6 to send; the download returns "abcd", so it stops at the
    // announced length.
    server.Serve("/short", THttpRoute{200, "abcdef", true, 4});
    server.Serve("/error", THttpRoute{500, "error page"});

    EXPECT_EQ(GetRemoteFileSize(server.Url("/big")), 5000);
    EXPECT_EQ(GetRemoteFileSize(server.Url("/empty")), 0);
    // A missing length reads as -1, the same value a failure gives.
    EXPECT_EQ(GetRemoteFileSize(server.Url("/nolength")), -1);
    EXPECT_EQ(GetRemoteFileSize(server.Url("/missing")), -1);
    EXPECT_EQ(GetRemoteFileSize(server.Url("/error")), -1);

    // More than 1,024 bytes arrive whole.
    EXPECT_EQ(DownloadToMemory(server.Url("/big"), kUpdateListLimit).value_or("<none>"), big);
    EXPECT_EQ(DownloadToMemory(server.Url("/empty"), kUpdateListLimit).value_or("<none>"), "");
    EXPECT_FALSE(DownloadToMemory(server.Url("/nolength"), kUpdateListLimit).has_value());
    EXPECT_EQ(DownloadToMemory(server.Url("/short"), kUpdateListLimit).value_or("<none>"), "abcd");
    // An error page is never taken for the file.
    EXPECT_FALSE(DownloadToMemory(server.Url("/missing"), kUpdateListLimit).has_value());
    EXPECT_FALSE(DownloadToMemory(server.Url("/error"), kUpdateListLimit).has_value());
    // Once for the length, once for the content.
    EXPECT_EQ(server.Requests("/big"), 3);
}

TEST(HttpClient, ChunksAreAtMostOneKilobyte)
{
    TLocalHttpServer server;
    server.Serve("/big", Bytes(10000));
    std::string body;
    size_t largest = 0;
    // Every chunk accepted gives hrDone, a callback that returns false gives hrStopped, and a
    // missing route gives hrFailed.
    EXPECT_EQ(HttpGetChunks(server.Url("/big"),
                            [&](const char* data, size_t size) {
                                largest = std::max(largest, size);
                                body.append(data, size);
                                return true;
                            }),
              THttpResult::hrDone);
    EXPECT_EQ(body, Bytes(10000));
    EXPECT_LE(largest, 1024u);
    EXPECT_EQ(HttpGetChunks(server.Url("/big"), [](const char*, size_t) { return false; }), THttpResult::hrStopped);
    EXPECT_EQ(HttpGetChunks(server.Url("/missing"), [](const char*, size_t) { return true; }), THttpResult::hrFailed);
}

TEST(HttpClient, OnlyHttpSchemes)
{
    TLocalHttpServer server;
    // file: addresses are refused both for the size and for the content.
    EXPECT_EQ(GetRemoteFileSize("file:///etc/hostname"), -1);
    EXPECT_FALSE(DownloadToMemory("file:///etc/hostname", kUpdateListLimit).has_value());
    server.Serve("/file", "12345");
    // Redirects are followed to http, never to another scheme.
    THttpRoute hop{302, ""};
    hop.Location = server.Url("/file");
    server.Serve("/hop", hop);
    EXPECT_EQ(GetRemoteFileSize(server.Url("/hop")), 5);
    EXPECT_EQ(DownloadToMemory(server.Url("/hop"), kUpdateListLimit).value_or("<none>"), "12345");
    THttpRoute away{302, ""};
    away.Location = "file:///etc/hostname";
    server.Serve("/away", away);
    EXPECT_EQ(GetRemoteFileSize(server.Url("/away")), -1);
    EXPECT_EQ(HttpGetChunks(server.Url("/away"), [](const char*, size_t) { return true; }), THttpResult::hrFailed);
}

TEST(HttpClient, StalledServerEndsWithinTheLimits)
{
    const THttpLimits saved = HttpLimits();
    THttpLimits quick = saved;
    // Only the low-speed time is shortened, to 2 seconds, so the stalled route ends quickly; the
    // saved limits are put back at the end.
    quick.LowSpeedTimeS = 2;
    SetHttpLimits(quick);
    TLocalHttpServer server;
    // The length is read from the header, but the body never arrives, so both downloads fail.
    server.Serve("/stall", THttpRoute{200, "never", true, {}, true});
    EXPECT_EQ(GetRemoteFileSize(server.Url("/stall")), 5);
    EXPECT_FALSE(DownloadToMemory(server.Url("/stall"), kUpdateListLimit).has_value());
    EXPECT_EQ(HttpGetChunks(server.Url("/stall"), [](const char*, size_t) { return true; }), THttpResult::hrFailed);
    SetHttpLimits(saved);
}

// The body continues without end; a length, if given, is announced whatever is actually sent.
THttpRoute Endless(std::optional<int64_t> length, const std::string& body = "")
{
    THttpRoute route{200, body};
    route.SendLength = length.has_value();
    route.Length = length;
    route.Endless = true;
    return route;
}

// A huge or endless answer ends at the download's limit, and the memory held
// meanwhile stays near the limit whatever the server sends.
TEST(HttpClient, InMemoryDownloadsEndAtTheirLimit)
{
    // Exactly the limit is accepted and one byte more is refused, so the limit is inclusive.
    const std::string atLimit = Bytes(kUpdateListLimit);
    const struct {
        const char* name;
        std::vector<THttpRoute> answers;
        std::optional<std::string> body;
    } cases[] = {
        {"a list of 1 GB", {Endless(int64_t(1) << 30)}, std::nullopt},
        {"an endless stream", {Endless(std::numeric_limits<int64_t>::max())}, std::nullopt},
        {"an endless stream without a length", {Endless(std::nullopt)}, std::nullopt},
        {"longer than first announced", {THttpRoute{200, Bytes(100)}, Endless(std::nullopt, Bytes(100))}, Bytes(100)},
        {"exactly the limit", {THttpRoute{200, atLimit}}, atLimit},
        {"one byte past the limit", {THttpRoute{200, atLimit + "x"}}, std::nullopt},
    };
    TLocalHttpServer server;
    for (const auto& c : cases) {
        // Each case gets its own route, "/0" to "/5", from its index in the array.
        const std::string path = "/" + std::to_string(&c - cases);
        server.Serve(path, c.answers);
        // The peak is reset just before each download, so the rise measures that download alone
        // and stays below 256 KiB even for the 1 GB and endless answers.
        test::ResetHeldPeak();
        const std::optional<std::string> body = DownloadToMemory(server.Url(path), kUpdateListLimit);
        EXPECT_EQ(body.has_value(), c.body.has_value()) << c.name;
        if (body && c.body)
            EXPECT_EQ(*body, *c.body) << c.name;
        EXPECT_LT(test::HeldPeakRise(), 256 * 1024) << c.name;
    }
}

TEST(HttpClient, AnExceptionFromAChunkReachesTheCaller)
{
    TLocalHttpServer server;
    server.Serve("/big", Bytes(5000));
    int calls = 0;
    // Exceptions thrown by the callback pass out of HttpGetChunks unchanged; the later download
    // shows that the client still works afterwards.
    EXPECT_THROW(HttpGetChunks(server.Url("/big"),
                               [&](const char*, size_t) -> bool {
                                   ++calls;
                                   throw std::bad_alloc();
                               }),
                 std::bad_alloc);
    EXPECT_THROW(HttpGetChunks(server.Url("/big"),
                               [&](const char*, size_t) -> bool {
                                   ++calls;
                                   throw std::runtime_error("disk full");
                               }),
                 std::runtime_error);
    // The transfer stopped at the first chunk each time.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(DownloadToMemory(server.Url("/big"), kUpdateListLimit).value_or("<none>"), Bytes(5000));
}

TEST(UpdateSignature, Ed25519)
{
    test::TTestKeys keys, other;
    // Split after \x7f so that E is not read as part of the hex escape.
    const std::string data = "\x7f" "ELF program bytes";
    const std::string signature = keys.Sign(data);
    EXPECT_TRUE(VerifySignature(data, signature, keys.PublicKeyPem()));
    EXPECT_FALSE(VerifySignature(data + "x", signature, keys.PublicKeyPem()));
    EXPECT_FALSE(VerifySignature(data, other.Sign(data), keys.PublicKeyPem()));
    // A signature shortened by one byte no longer verifies.
    EXPECT_FALSE(VerifySignature(data, signature.substr(1), keys.PublicKeyPem()));
    // Without a key nothing verifies.
    EXPECT_FALSE(VerifySignature(data, signature, ""));
    EXPECT_FALSE(VerifySignature(data, signature, "not a key"));
}

class UpdatePartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The outside folder sits next to the program folder as a target for links that lead out
        // of it.
        root_ = fs::temp_directory_path() / ("tessaro_parts_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "program" / "data");
        fs::create_directories(root_ / "outside");
        program_ = (root_ / "program").string() + "/";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    std::string program_;
};

TEST_F(UpdatePartTest, CommitReplacesOnlyAtTheEnd)
{
    std::ofstream(root_ / "program" / "tool") << "old";
    fs::permissions(root_ / "program" / "tool", fs::perms(0750));
    // An empty folder means the program folder itself; the target path is the program folder, the
    // folder and the name joined together.
    auto part = TUpdatePart::Create(program_, "", "tool");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->TargetPath(), program_ + "tool");
    ASSERT_TRUE(part->Write("new", 3));
    EXPECT_EQ(ReadFile(root_ / "program" / "tool"), "old");
    EXPECT_EQ(ReadFile(root_ / "program" / "tool.part"), "new");
    std::string content;
    EXPECT_TRUE(part->ReadAll(content));
    EXPECT_EQ(content, "new");
    ASSERT_TRUE(part->Commit());
    EXPECT_EQ(ReadFile(root_ / "program" / "tool"), "new");
    EXPECT_FALSE(fs::exists(root_ / "program" / "tool.part"));
    // Commit keeps the mode the old target had.
    EXPECT_EQ(fs::status(root_ / "program" / "tool").permissions(), fs::perms(0750));

    // Data over an executable file stays executable, so it counts as a program.
    std::ofstream(root_ / "program" / "data" / "plain") << "old";
    auto overProgram = TUpdatePart::Create(program_, "", "tool");
    auto overData = TUpdatePart::Create(program_, "data/", "plain");
    ASSERT_TRUE(overProgram && overData);
    overProgram->Write("echo replaced\n", 14);
    overData->Write("echo replaced\n", 14);
    // tool was executable, so plain text written over it still becomes a program; data/plain was
    // not, and its content is no program content.
    EXPECT_TRUE(overProgram->BecomesProgram());
    EXPECT_FALSE(overData->BecomesProgram());
    overProgram->Discard();
    overData->Discard();

    auto fresh = TUpdatePart::Create(program_, "data/", "run");
    ASSERT_TRUE(fresh);
    fresh->Write("#!/bin/sh\n", 10);
    ASSERT_TRUE(fresh->Commit());
    // A new file whose content starts with "#!" gets 0755.
    EXPECT_EQ(fs::status(root_ / "program" / "data" / "run").permissions(), fs::perms(0755));
}

TEST_F(UpdatePartTest, DiscardLeavesEverythingAsItWas)
{
    std::ofstream(root_ / "program" / "keep") << "old";
    {
        // The part is destroyed without Commit, which removes keep.part and leaves keep untouched.
        auto part = TUpdatePart::Create(program_, "", "keep");
        ASSERT_TRUE(part);
        part->Write("new", 3);
    }
    EXPECT_EQ(ReadFile(root_ / "program" / "keep"), "old");
    EXPECT_FALSE(fs::exists(root_ / "program" / "keep.part"));
}

TEST_F(UpdatePartTest, TargetsStayInTheProgramFolder)
{
    std::ofstream(root_ / "outside" / "libsystem.so") << "system";
    fs::create_symlink(root_ / "outside" / "libsystem.so", root_ / "program" / "libav.so");
    fs::create_symlink(root_ / "outside", root_ / "program" / "linked");
    // A folder that leads outside by a link, or a missing one, takes no file.
    EXPECT_FALSE(TUpdatePart::Create(program_, "linked/", "x"));
    EXPECT_FALSE(TUpdatePart::Create(program_, "missing/", "x"));
    // No .part file was created through the link.
    EXPECT_FALSE(fs::exists(root_ / "outside" / "x.part"));
    // A part planted as a link is never written through.
    fs::create_symlink(root_ / "outside" / "libsystem.so", root_ / "program" / "planted.part");
    // Create accepts the name even though planted.part is a link; the outside file keeping
    // "system" shows that Write never goes through it.
    auto planted = TUpdatePart::Create(program_, "", "planted");
    ASSERT_TRUE(planted);
    planted->Write("evil", 4);
    planted->Discard();
    EXPECT_EQ(ReadFile(root_ / "outside" / "libsystem.so"), "system");

    // A target that is a link is replaced, the file it pointed at is untouched.
    auto part = TUpdatePart::Create(program_, "", "libav.so");
    ASSERT_TRUE(part);
    part->Write("new library", 11);
    ASSERT_TRUE(part->Commit());
    EXPECT_EQ(ReadFile(root_ / "outside" / "libsystem.so"), "system");
    EXPECT_FALSE(fs::is_symlink(root_ / "program" / "libav.so"));
    EXPECT_EQ(ReadFile(root_ / "program" / "libav.so"), "new library");
}

TEST_F(UpdatePartTest, TargetsAreFilesOrAbsent)
{
    fs::create_directories(root_ / "program" / "data" / "sub");
    // Makes a named pipe; the test stops if it cannot be made.
    ASSERT_EQ(::mkfifo((root_ / "program" / "pipe").c_str(), 0600), 0);
    // A folder or a pipe is never replaced: nothing is even downloaded for it.
    EXPECT_FALSE(TUpdatePart::Create(program_, "data/", "sub"));
    EXPECT_FALSE(TUpdatePart::Create(program_, "", "pipe"));
    EXPECT_FALSE(fs::exists(root_ / "program" / "data" / "sub.part"));
    EXPECT_FALSE(fs::exists(root_ / "program" / "pipe.part"));
    EXPECT_TRUE(fs::is_directory(root_ / "program" / "data" / "sub"));
    // A name with no existing file is accepted.
    EXPECT_TRUE(TUpdatePart::Create(program_, "data/", "absent"));
}

}  // namespace
}  // namespace tessaro
