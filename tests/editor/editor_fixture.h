// A window with scripted dialogs and a folder of synthetic images, for the load and patch tests.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <string>

#include "editor/qt/editor_window.h"
#include "editor/session/editor_session.h"
#include "faulty_file_io.h"
#include "io/file_io.h"
#include "rom_fixture.h"
#include "scripted_dialogs.h"
#include "stats/field_text.h"

namespace zentrax::editor::test {

using zentrax::test::TempDir;

inline QString qpath(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Points the restore points at a folder of the test's own while it lives, so that a test starts
// with no history.
class StateHome {
 public:
  explicit StateHome(const std::filesystem::path& folder) : previous_(qgetenv("XDG_STATE_HOME")) {
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(folder.string()));
  }
  ~StateHome() { qputenv("XDG_STATE_HOME", previous_); }
  StateHome(const StateHome&) = delete;
  StateHome& operator=(const StateHome&) = delete;

 private:
  QByteArray previous_;
};

class EditorFixture : public ::testing::Test {
 public:
  // Loads the file as if the user picked it in the dialog.
  void load(const std::filesystem::path& path) {
    dialogs.answers.push_back(qpath(path));
    clickView();
  }
  void clickView() { QTest::mouseClick(window.control(kViewButton), Qt::LeftButton); }
  void clickPatch() { QTest::mouseClick(window.control(kPatchButton), Qt::LeftButton); }
  bool patchEnabled() const { return window.control(kPatchButton)->isEnabled(); }

  // The text every value field shows, in kStats order.
  std::vector<QString> fieldTexts() const {
    std::vector<QString> texts;
    for (const StatSlot& slot : kStatSlots) texts.push_back(window.text(slot.id));
    return texts;
  }
  // The texts a load of this image shows.
  static std::vector<QString> textsOf(const RomImage& image) {
    const StatValues values = decode(image, kRecognisedLayout);
    std::vector<QString> texts;
    for (const StatSlot& slot : kStatSlots) {
      texts.push_back(
          QString::fromStdString(FieldText::format(values[statIndex(slot.group, slot.index)])));
    }
    return texts;
  }

  TempDir dir;
  // Passes every call to the system until a test gives it a fault.
  zentrax::test::FaultyFileIo io;
  ScriptedDialogs dialogs;
  EditorWindow window{dialogs, io};
};

// Field ids of a byte stat and a word stat.
inline constexpr ControlId kByteField = 82;   // top_speed.car1.standart
inline constexpr ControlId kWordField = 103;  // ai_accel.car1.standart

// One recognised image on disk, which the test loads, edits and changes behind the editor's back.
class RomOnDiskFixture : public EditorFixture {
 public:
  RomOnDiskFixture() { zentrax::test::writeFile(rom(), original); }
  std::filesystem::path rom() const { return dir.file("zentrax.nes"); }
  RomImage onDisk() const { return zentrax::test::readFile(rom()); }
  static int stat(ControlId id) { return statSlotIndex(id); }
  static std::string nameOf(ControlId id) { return statName(stat(id)); }
  std::uint32_t loadedValue(ControlId id) const {
    return static_cast<std::uint32_t>(decode(original, kRecognisedLayout)[stat(id)]);
  }
  std::int64_t diskValue(ControlId id) const {
    return decode(onDisk(), kRecognisedLayout)[stat(id)];
  }
  // Changes stats of the file on disk as another program would.
  void changeOnDisk(const std::vector<std::pair<ControlId, std::int64_t>>& changes) {
    RomImage image = onDisk();
    StatValues values = decode(image, kRecognisedLayout);
    StatSelection selection;
    for (const auto& [id, value] : changes) {
      values[stat(id)] = value;
      selection.set(static_cast<std::size_t>(stat(id)));
    }
    ASSERT_TRUE(encodeInto(image, values, kRecognisedLayout, selection));
    zentrax::test::writeFile(rom(), image);
  }

  const RomImage original = zentrax::test::makeRom();
};

}  // namespace zentrax::editor::test
