// The file seam's promises, checked on the system's implementation: the same tests hold for every
// implementation of FileIo.
#include "io/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "rom_fixture.h"

namespace zentrax {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// A view of the string's own bytes, not a copy. The string must outlive every use of the span.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Each test gets its own temporary folder and drives the system's FileIo through the same seam
// every implementation offers.
class FileIoTest : public ::testing::Test {
 protected:
  FileIo& io = systemFileIo();
  TempDir dir;

  std::string put(const std::string& name, const RomImage& content) {
    writeFile(dir.file(name), content);
    return dir.file(name).string();
  }
  // Reads up to size bytes at offset and returns only the bytes actually read. A short read near
  // the end gives a shorter string, and a failed read is recorded but still returns.
  std::string readBack(FileHandle file, std::uint64_t offset, std::size_t size) {
    std::string text(size, '\0');
    const TransferResult read =
        io.readAt(file, offset, {reinterpret_cast<std::uint8_t*>(text.data()), size});
    EXPECT_TRUE(read.ok()) << read.message;
    text.resize(read.bytes);
    return text;
  }
};

TEST_F(FileIoTest, ReadersShareAFileAndAWriterHasItAlone) {
  const std::string path = put("game.nes", {1, 2, 3});
  const OpenResult reader = io.openFile(path, Access::readShared);
  ASSERT_TRUE(reader.ok()) << reader.message;
  const OpenResult second = io.openFile(path, Access::readShared);
  EXPECT_TRUE(second.ok()) << second.message;
  // While two shared readers hold the file, an exclusive writer is refused as busy rather than
  // blocked.
  EXPECT_EQ(io.openFile(path, Access::readWriteExclusive).error, IoError::busy);
  io.close(reader.handle);
  io.close(second.handle);

  const OpenResult writer = io.openFile(path, Access::readWriteExclusive);
  ASSERT_TRUE(writer.ok()) << writer.message;
  // Once the writer holds the file, both shared and exclusive opens are refused until it closes.
  EXPECT_EQ(io.openFile(path, Access::readShared).error, IoError::busy);
  EXPECT_EQ(io.openFile(path, Access::readWriteExclusive).error, IoError::busy);
  const InfoResult info = io.info(writer.handle);
  EXPECT_EQ(info.info.type, FileType::regular);
  EXPECT_EQ(info.info.size, 3u);
  EXPECT_TRUE(io.close(writer.handle).ok());
}

TEST_F(FileIoTest, AnExclusiveReaderHasTheFileAlone) {
  const std::string path = put("game.nes", {1, 2, 3});
  // While another holds the file, however, an exclusive reader is kept off.
  for (const Access other :
       {Access::readShared, Access::readExclusive, Access::readWriteExclusive}) {
    SCOPED_TRACE(static_cast<int>(other));
    const OpenResult holder = io.openFile(path, other);
    ASSERT_TRUE(holder.ok()) << holder.message;
    EXPECT_EQ(io.openFile(path, Access::readExclusive).error, IoError::busy);
    io.close(holder.handle);
  }
  // And while it reads, every other open is kept off; it reads but never writes.
  const OpenResult alone = io.openFile(path, Access::readExclusive);
  ASSERT_TRUE(alone.ok()) << alone.message;
  EXPECT_EQ(io.openFile(path, Access::readShared).error, IoError::busy);
  EXPECT_EQ(io.openFile(path, Access::readWriteExclusive).error, IoError::busy);
  EXPECT_EQ(readBack(alone.handle, 0, 3), std::string("\1\2\3", 3));
  const std::uint8_t byte = 9;
  // A handle opened for exclusive reading must refuse writes even though nothing else holds the
  // file.
  EXPECT_FALSE(io.writeAt(alone.handle, 0, {&byte, 1}).ok());
  io.close(alone.handle);
}

TEST_F(FileIoTest, AMissingFileIsNotFoundAndNeverCreated) {
  const std::string path = dir.file("typo.nes").string();
  // Every access mode, the writing one included, reports notFound with a message instead of
  // creating the file.
  for (const Access access :
       {Access::readShared, Access::readExclusive, Access::readWriteExclusive}) {
    const OpenResult opened = io.openFile(path, access);
    EXPECT_EQ(opened.error, IoError::notFound);
    EXPECT_FALSE(opened.message.empty());
  }
  // pathInfo that follows links reports the same notFound for the missing path.
  EXPECT_EQ(io.pathInfo(path, true).error, IoError::notFound);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FileIoTest, EveryNameOfAFileHasItsIdentityAndNoOtherFileHasIt) {
  const std::string path = put("game.nes", {1, 2, 3});
  const std::string other = put("other.nes", {1, 2, 3});
  const OpenResult opened = io.openFile(path, Access::readShared);
  ASSERT_TRUE(opened.ok());
  const FileIdentity identity = io.info(opened.handle).info.identity;
  io.close(opened.handle);
  EXPECT_EQ(io.pathInfo(path, true).info.identity, identity);
  EXPECT_NE(io.pathInfo(other, true).info.identity, identity);
  // The identity key may hold only lowercase hex digits, 'h' and '-'.
  EXPECT_EQ(identity.key().find_first_not_of("0123456789abcdefh-"), std::string::npos);
  EXPECT_NE(io.pathInfo(other, true).info.identity.key(), identity.key());

  std::error_code error;
  const std::string hardLink = dir.file("hard.nes").string();
  std::filesystem::create_hard_link(path, hardLink, error);
  // A link is tested only where the system lets the test make one. A failure is caught in error
  // and skips that check.
  if (!error) {
    EXPECT_EQ(io.pathInfo(hardLink, true).info.identity, identity);
  }
  const std::string symlink = dir.file("soft.nes").string();
  std::filesystem::create_symlink(path, symlink, error);
  if (!error) {
    EXPECT_EQ(io.pathInfo(symlink, true).info.identity, identity);
    // With followLinks false the link itself is reported, while with followLinks true it resolves
    // to the target's identity above.
    EXPECT_EQ(io.pathInfo(symlink, false).info.type, FileType::symlink);
  }
}

TEST_F(FileIoTest, WritesAtAnOffsetChangeOnlyTheirBytes) {
  const std::string path = put("game.nes", {0, 0, 0, 0, 0, 0});
  const OpenResult opened = io.openFile(path, Access::readWriteExclusive);
  ASSERT_TRUE(opened.ok());
  const TransferResult written = io.writeAt(opened.handle, 2, bytesOf("ab"));
  EXPECT_TRUE(written.ok());
  EXPECT_EQ(written.bytes, 2u);
  // The write at offset 2 touched only bytes 2 and 3, so four bytes from offset 1 read zero, 'a',
  // 'b', zero.
  EXPECT_EQ(readBack(opened.handle, 1, 4), std::string("\0ab\0", 4));
  // Offset 6 equals the file size: the read succeeds and returns no bytes instead of failing.
  EXPECT_EQ(readBack(opened.handle, 6, 4), "") << "a read at the end reads nothing";
  EXPECT_TRUE(io.flush(opened.handle).ok());
  EXPECT_TRUE(io.close(opened.handle).ok());
  EXPECT_EQ(readFile(path), (RomImage{0, 0, 'a', 'b', 0, 0}));
}

TEST_F(FileIoTest, ATemporaryIsNeverAnExistingNameAndMovesIntoPlaceWhole) {
  const std::string target = put("out.ips", {1});
  const std::string taken = put("taken.tmp", {2});
  // createTemporary must refuse a name that already exists with exists and leave that file's
  // content untouched.
  EXPECT_EQ(io.createTemporary(taken, NewFilePermissions::ordinary).error, IoError::exists);
  EXPECT_EQ(readFile(taken), RomImage{2});

  const std::string temporary = dir.file("new.tmp").string();
  const OpenResult created = io.createTemporary(temporary, NewFilePermissions::ordinary);
  ASSERT_TRUE(created.ok()) << created.message;
  const TransferResult written = io.write(created.handle, bytesOf("new"));
  EXPECT_EQ(written.bytes, 3u);
  // The target's permissions are copied onto the temporary before it replaces the target.
  EXPECT_TRUE(io.keepPermissions(created.handle, io.pathInfo(target, true).info).ok());
  EXPECT_TRUE(io.flush(created.handle).ok());
  EXPECT_TRUE(io.close(created.handle).ok());
  // The move replaces the target with the temporary's whole content, and the temporary's name no
  // longer exists afterwards.
  EXPECT_TRUE(io.moveIntoPlace(temporary, target).ok());
  EXPECT_EQ(readFile(target), (RomImage{'n', 'e', 'w'}));
  EXPECT_FALSE(std::filesystem::exists(temporary));
  EXPECT_TRUE(io.remove(taken).ok());
  // A second remove of the same name reports notFound rather than success.
  EXPECT_EQ(io.remove(taken).error, IoError::notFound);
}

TEST_F(FileIoTest, AJournalIsCreatedOnceAndAppendedTo) {
  const std::string path = dir.file("rom.journal").string();
  // Reading a journal never creates it: a missing one is notFound.
  EXPECT_EQ(io.openJournal(path, JournalAccess::read).error, IoError::notFound);
  for (const std::string line : {"first\n", "second\n"}) {
    const JournalOpenResult opened = io.openJournal(path, JournalAccess::append);
    ASSERT_TRUE(opened.ok()) << opened.message;
    // Only the first append open creates the journal; the second opens the existing file.
    EXPECT_EQ(opened.created, line == "first\n");
    EXPECT_EQ(io.write(opened.handle, bytesOf(line)).bytes, line.size());
    // Appends land after the existing bytes, so the first six bytes stay "first\n" on both passes.
    EXPECT_EQ(readBack(opened.handle, 0, 6), "first\n") << "an append journal reads too";
    EXPECT_EQ(opened.info.links, 1u);
    EXPECT_TRUE(io.flush(opened.handle).ok());
    EXPECT_TRUE(io.close(opened.handle).ok());
  }
  const JournalOpenResult read = io.openJournal(path, JournalAccess::read);
  ASSERT_TRUE(read.ok()) << read.message;
  // The size is 13: "first\n" is 6 bytes and "second\n" 7.
  EXPECT_EQ(read.info.size, 13u);
  EXPECT_EQ(io.info(read.handle).info.size, 13u);
  // Asking for 100 bytes from offset 6 returns only the 7 bytes that remain.
  EXPECT_EQ(readBack(read.handle, 6, 100), "second\n") << "the tail, read from an offset";
  io.close(read.handle);
}

TEST_F(FileIoTest, AJournalNeverFollowsALink) {
  const std::string target = put("elsewhere", {1});
  const std::string path = dir.file("rom.journal").string();
  std::error_code error;
  std::filesystem::create_symlink(target, path, error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  for (const JournalAccess access : {JournalAccess::append, JournalAccess::read}) {
    const JournalOpenResult opened = io.openJournal(path, access);
    // Both access modes refuse the symlink with isLink and report it as a symlink, and the link's
    // target is left as it was.
    EXPECT_EQ(opened.error, IoError::isLink);
    EXPECT_EQ(opened.info.type, FileType::symlink);
  }
  EXPECT_EQ(readFile(target), RomImage{1});
}

TEST_F(FileIoTest, FoldersAreCreatedOnTheirWholeWayListedAndFlushed) {
  const std::string folder = (dir.path() / "state" / "zentrax").string();
  EXPECT_EQ(io.listFolder(folder).error, IoError::notFound);
  // The intermediate "state" folder is created too. A second call on a folder that exists still
  // succeeds.
  EXPECT_TRUE(io.createFolder(folder).ok());
  EXPECT_TRUE(io.createFolder(folder).ok()) << "one that exists is fine";
  writeFile(std::filesystem::path(folder) / "a.journal", {1});
  writeFile(std::filesystem::path(folder) / "b.journal", {2});
  ListResult listed = io.listFolder(folder);
  ASSERT_TRUE(listed.ok()) << listed.message;
  // The listing's order is not promised, so it is sorted before comparing. The names carry no
  // folder path.
  std::sort(listed.names.begin(), listed.names.end());
  EXPECT_EQ(listed.names, (std::vector<std::string>{"a.journal", "b.journal"}));
  EXPECT_TRUE(io.flushFolder(folder).ok());
  EXPECT_EQ(io.pathInfo(folder, true).info.type, FileType::directory);
}

TEST_F(FileIoTest, TheClockAndTheSystemsWordsAreThere) {
  const UtcTime now = io.utcNow();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
  for (const IoError error : {IoError::noSpace, IoError::io, IoError::tooLarge}) {
    // failure builds a result for an error code and must give a message for each code.
    const IoResult result = io.failure(error);
    EXPECT_EQ(result.error, error);
    EXPECT_FALSE(result.message.empty());
  }
  EXPECT_FALSE(io.stateFolder().empty()) << "the tests' environment names one";
}

}  // namespace
}  // namespace zentrax
