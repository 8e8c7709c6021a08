/*
 * Checks name mapping, lookup, whole-file reads, atomic writes and files held in memory, with a
 * temporary folder on disk for the tests that touch files. Lookup turns a name with backslashes or
 * other letter case into the path as it is on disk, and the reading functions accept regular files
 * alone. Atomic writes go through a neighbour named with ".tmp" and the process id, which is what
 * the clean-up test relies on. Memory files share one table with the lookups and the profile
 * reader, so the last test clears it.
 */
#include "platform/system/files.h"
#include "platform/system/ini.h"
#include "platform/system/memory_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Files, NamesMapToInternalPaths) {
    EXPECT_EQ(ToInternalPath("MAPS\\grass.bmp"), "MAPS/grass.bmp");
    EXPECT_TRUE(IsAbsoluteName("C:\\Sim\\a.3dm"));
    EXPECT_TRUE(IsAbsoluteName("/data/a.3dm"));
    EXPECT_TRUE(IsAbsoluteName("\\data"));
    EXPECT_FALSE(IsAbsoluteName("MODELS/a.3dm"));
    EXPECT_EQ(FolderOf("/a/b/c.txt"), "/a/b");
    EXPECT_EQ(FolderOf("c.txt"), "");
}

TEST(Files, LookupFallsBackToCaseInsensitiveComponents) {
    TempFolder folder;
    folder.Write("Models/Trainer/Plane.3DM", "x");
    auto found = FindReadableFile(folder.Path() + "\\MODELS\\trainer\\plane.3dm");
    ASSERT_TRUE(found.has_value());
    // The result has the spelling found on disk, not the one asked for.
    EXPECT_EQ(*found, folder.Path() + "/Models/Trainer/Plane.3DM");
    EXPECT_FALSE(FindReadableFile(folder.Path() + "/MODELS/glider.3dm").has_value());
}

TEST(Files, OnlyRegularFilesOpen) {
    TempFolder folder;
    folder.MakeFolder("scene.sce");
    EXPECT_FALSE(FileOpens(folder.File("scene.sce")));
    EXPECT_FALSE(FileOpens(""));
    EXPECT_FALSE(FileOpens("/dev/null"));
    std::string contents;
    EXPECT_FALSE(ReadWholeFile(folder.File("scene.sce"), contents));
}

TEST(Files, AtomicWriteReplacesAndKeepsMode) {
    TempFolder folder;
    std::string path = folder.Write("a.txt", "old");
    // An unusual mode, so a replacement created with default permissions would be noticed.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomic(path, "new contents"));
    EXPECT_EQ(folder.Read("a.txt"), "new contents");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // A missing folder is not created.
    EXPECT_FALSE(WriteFileAtomic(folder.File("missing/a.txt"), "x"));
}

TEST(Files, OnlyTheTemporaryFilesOfKilledAtomicWritesAreRemoved) {
    TempFolder folder;
    // A process that has ended: its pid names no process now.
    const pid_t child = fork();
    // _exit leaves without running the exit handlers and output flushing inherited from the test
    // process.
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    // Until it is reaped, the ended child still occupies its pid and would count as running.
    waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    // The parent process runs on during the test and is not this process, so it stands for another
    // writer.
    const std::string alive = std::to_string(getppid());
    folder.Write("VL.INI", "[Main]\n");
    const std::string stale = folder.Write("VL.INI.tmp" + dead, "[Ma");
    const std::string staleList = folder.Write("scene.lst.tmp" + dead, "x");
    // Each name misses the pattern of a dead writer's file in one way: a live pid, no pid, letters
    // after it, a leading zero, no file name before ".tmp", or a further extension.
    const std::vector<std::string> kept = {
        folder.Write("VL.INI.tmp" + alive, "a running writer's"),
        folder.Write("VL.INI.tmp" + std::to_string(getpid()), "our own"),
        folder.Write("VL.INI.tmp", "no pid"),
        folder.Write("VL.INI.tmp12a", "not a pid"),
        folder.Write("VL.INI.tmp0" + dead, "not as we write a pid"),
        folder.Write(".tmp" + dead, "no name"),
        folder.Write("notes.tmp" + dead + ".txt", "another kind"),
    };
    // A folder with a matching name stays and is not counted, so the result below is two.
    mkdir(folder.File("dir.tmp" + dead).c_str(), 0700);
    EXPECT_EQ(RemoveStaleAtomicWriteFiles(folder.Path()), 2u);
    EXPECT_FALSE(FileOpens(stale));
    EXPECT_FALSE(FileOpens(staleList));
    for (const std::string& path : kept) EXPECT_TRUE(FileOpens(path)) << path;
    struct stat info {};
    EXPECT_EQ(stat(folder.File("dir.tmp" + dead).c_str(), &info), 0);
    EXPECT_EQ(folder.Read("VL.INI"), "[Main]\n");
    EXPECT_EQ(AtomicWriteTempPath("/a/VL.INI", 42), "/a/VL.INI.tmp42");
    EXPECT_EQ(RemoveStaleAtomicWriteFiles(folder.File("missing")), 0u);
}

TEST(Files, ReadWholeFileRespectsItsLimit) {
    TempFolder folder;
    std::string path = folder.Write("big.bin", std::string(1000, 'b'));
    std::string contents;
    // The limit is inclusive: 1000 bytes are refused at 999 and accepted at 1000.
    EXPECT_FALSE(ReadWholeFile(path, contents, 999));
    EXPECT_TRUE(ReadWholeFile(path, contents, 1000));
    EXPECT_EQ(contents.size(), 1000u);
}

}  // namespace

namespace {

TEST(MemoryFiles, AreReadLikeFilesOnDiskUntilTheTableIsCleared) {
    TempFolder folder;
    const std::string path = folder.File("held.ini");  // no file on disk
    SetMemoryFile(path, "[Main]\r\nA=1\r\n");
    EXPECT_TRUE(FileOpens(path));
    // A memory file is found through the same slash mapping as a file on disk.
    EXPECT_TRUE(FileOpens(folder.Path() + "\\held.ini"));
    EXPECT_EQ(FindReadableFile(path), path);
    std::string text;
    EXPECT_TRUE(ReadWholeFile(path, text));
    EXPECT_EQ(text, "[Main]\r\nA=1\r\n");
    // The contents are 13 bytes long.
    EXPECT_FALSE(ReadWholeFile(path, text, 4)) << "larger than allowed";
    EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "1");
    // A new version of the same size is read afresh.
    SetMemoryFile(path, "[Main]\r\nA=2\r\n");
    EXPECT_EQ(ReadProfileString(path, "Main", "A", ""), "2");
    // Files on disk are still found beside them.
    const std::string disk = folder.Write("disk.ini", "[Main]\nB=3\n");
    EXPECT_EQ(ReadProfileString(disk, "Main", "B", ""), "3");
    ClearMemoryFiles();
    EXPECT_FALSE(FileOpens(path));
    // The profile reader must not answer from what it had cached of the cleared file.
    EXPECT_EQ(ReadProfileString(path, "Main", "A", "gone"), "gone");
}

}  // namespace
