/*
 * Wraps ForwardingFileIo so a test can make one chosen call of one file operation fail or transfer
 * only part of its bytes. Every operation counts its calls per FileOp through take. faultOr then
 * either forwards the call or, when the configured fault names this operation and call number,
 * returns a failure built from the fault's error or runs the short-transfer variant. hit_ is set
 * when the fault fires.
 */
#include "faulty_file_io.h"

namespace zentrax::test {

// The count is raised before the check, so nth is one-based and every call counts, both before and
// after the fault. Each count passes nth only once, so the fault fires on a single call.
std::optional<Fault> FaultyFileIo::take(FileOp op) {
  const int n = ++calls_[static_cast<int>(op)];
  if (!fault_ || fault_->op != op || fault_->nth != n) return std::nullopt;
  hit_ = true;
  return fault_;
}

// The failure default-constructs the operation's result type and overwrites only its IoResult part
// with the fault's error. Every result type must therefore derive from IoResult, and its other
// fields keep their default values.
template <typename Call, typename ShortCall>
auto FaultyFileIo::faultOr(FileOp op, Call call, ShortCall shortCall) {
  const std::optional<Fault> fault = take(op);
  if (!fault) return call();
  if (fault->shortTransfer) return shortCall();
  decltype(call()) failed{};
  static_cast<IoResult&>(failed) = ForwardingFileIo::failure(fault->error);
  return failed;
}

namespace {
// For operations that move no bytes, a short transfer is the plain call.
template <typename Call>
Call same(Call call) {
  return call;
}

// Passes on the first half of a span, rounded down, so 7 bytes become 3. Spans of 0 or 1 byte pass
// through whole, so a short transfer of one byte is a full one.
template <typename Bytes>
Bytes half(Bytes bytes) {
  return bytes.first(bytes.size() > 1 ? bytes.size() / 2 : bytes.size());
}
}  // namespace

OpenResult FaultyFileIo::openFile(const std::string& path, Access access) {
  auto call = [&] { return ForwardingFileIo::openFile(path, access); };
  return faultOr(FileOp::openFile, call, same(call));
}

InfoResult FaultyFileIo::info(FileHandle file) {
  auto call = [&] { return ForwardingFileIo::info(file); };
  return faultOr(FileOp::info, call, same(call));
}

// A short read asks for half the buffer at the same offset, so the caller receives fewer bytes
// than it requested.
TransferResult FaultyFileIo::readAt(FileHandle file, std::uint64_t offset,
                                    std::span<std::uint8_t> out) {
  return faultOr(
      FileOp::readAt, [&] { return ForwardingFileIo::readAt(file, offset, out); },
      [&] { return ForwardingFileIo::readAt(file, offset, half(out)); });
}

TransferResult FaultyFileIo::writeAt(FileHandle file, std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes) {
  return faultOr(
      FileOp::writeAt, [&] { return ForwardingFileIo::writeAt(file, offset, bytes); },
      [&] { return ForwardingFileIo::writeAt(file, offset, half(bytes)); });
}

TransferResult FaultyFileIo::write(FileHandle file, std::span<const std::uint8_t> bytes) {
  return faultOr(
      FileOp::write, [&] { return ForwardingFileIo::write(file, bytes); },
      [&] { return ForwardingFileIo::write(file, half(bytes)); });
}

IoResult FaultyFileIo::flush(FileHandle file) {
  auto call = [&] { return ForwardingFileIo::flush(file); };
  return faultOr(FileOp::flush, call, same(call));
}

IoResult FaultyFileIo::close(FileHandle file) {
  // The file is closed either way, as the seam promises; only the report differs.
  const IoResult result = ForwardingFileIo::close(file);
  // Both branches return the stored result, so a short-transfer fault on close reports the real
  // outcome, and only an error fault changes what is reported.
  auto reported = [&] { return result; };
  return faultOr(FileOp::close, reported, reported);
}

InfoResult FaultyFileIo::pathInfo(const std::string& path, bool followLinks) {
  auto call = [&] { return ForwardingFileIo::pathInfo(path, followLinks); };
  return faultOr(FileOp::pathInfo, call, same(call));
}

OpenResult FaultyFileIo::createTemporary(const std::string& path, NewFilePermissions permissions) {
  auto call = [&] { return ForwardingFileIo::createTemporary(path, permissions); };
  return faultOr(FileOp::createTemporary, call, same(call));
}

IoResult FaultyFileIo::keepPermissions(FileHandle file, const FileInfo& like) {
  auto call = [&] { return ForwardingFileIo::keepPermissions(file, like); };
  return faultOr(FileOp::keepPermissions, call, same(call));
}

IoResult FaultyFileIo::moveIntoPlace(const std::string& from, const std::string& to) {
  auto call = [&] { return ForwardingFileIo::moveIntoPlace(from, to); };
  return faultOr(FileOp::moveIntoPlace, call, same(call));
}

IoResult FaultyFileIo::remove(const std::string& path) {
  auto call = [&] { return ForwardingFileIo::remove(path); };
  return faultOr(FileOp::remove, call, same(call));
}

OpenResult FaultyFileIo::openWriteThrough(const std::string& path) {
  auto call = [&] { return ForwardingFileIo::openWriteThrough(path); };
  return faultOr(FileOp::openWriteThrough, call, same(call));
}

JournalOpenResult FaultyFileIo::openJournal(const std::string& path, JournalAccess access) {
  auto call = [&] { return ForwardingFileIo::openJournal(path, access); };
  return faultOr(FileOp::openJournal, call, same(call));
}

ListResult FaultyFileIo::listFolder(const std::string& path) {
  auto call = [&] { return ForwardingFileIo::listFolder(path); };
  return faultOr(FileOp::listFolder, call, same(call));
}

IoResult FaultyFileIo::createFolder(const std::string& path) {
  auto call = [&] { return ForwardingFileIo::createFolder(path); };
  return faultOr(FileOp::createFolder, call, same(call));
}

IoResult FaultyFileIo::flushFolder(const std::string& path) {
  auto call = [&] { return ForwardingFileIo::flushFolder(path); };
  return faultOr(FileOp::flushFolder, call, same(call));
}

}  // namespace zentrax::test
