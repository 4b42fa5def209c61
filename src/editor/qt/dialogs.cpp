#include "editor/qt/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QSettings>
#include <QSpacerItem>
#include <QStringList>
#include <QTemporaryDir>

namespace zentrax::editor {
namespace {

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The chosen path, or an empty name when the user cancels.
FileName chosenPath(QFileDialog& dialog, FileIo& io) {
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? FileName() : nativeFileName(chosen.front(), io);
}

}  // namespace

void configureFileDialog(QFileDialog& dialog, const FileDialogSetup& setup) {
  const bool open =
      setup.kind == FileDialogKind::openRom || setup.kind == FileDialogKind::importDocument;
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // A ROM name that does not exist yet may be typed; the load then reports it.
  dialog.setFileMode(setup.kind == FileDialogKind::importDocument ? QFileDialog::ExistingFile
                                                                  : QFileDialog::AnyFile);
  dialog.setWindowTitle(fromUtf8(setup.title));
  // Qt's own dialog on every desktop, so that the filter and the typed names behave the same.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(fromUtf8(setup.filterName));
  if (!setup.startFolder.empty()) dialog.setDirectory(shownFileName(setup.startFolder));
  if (!setup.proposedName.empty()) dialog.selectFile(shownFileName(setup.proposedName));
  // Images copied from other systems often end in .NES.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
}

FileName WidgetDialogs::askFileName(const FileDialogSetup& setup) {
  QFileDialog dialog(parent_);
  configureFileDialog(dialog, setup);
  return chosenPath(dialog, io_);
}

void keepSettingsOutOfTheUsersConfiguration() {
  static QTemporaryDir folder;
  // Without a temporary folder, a path that cannot be created: the settings are then lost, as
  // they should be, rather than written beside the current folder.
  const QString path = folder.isValid() ? folder.path() : QStringLiteral("/dev/null/zentrax");
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, path);
    }
  }
}

QString wrappableText(const QString& text) {
  // A path is one long word to a label, which breaks lines only between words: a zero-width
  // space after each separator of a word too long for a line lets it break there.
  constexpr qsizetype kLongWord = 40;
  QString out;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = start;
    while (end < text.size() && !text[end].isSpace()) ++end;
    const QStringView word = QStringView(text).mid(start, end - start);
    for (const QChar c : word) {
      out += c;
      if (word.size() > kLongWord && (c == u'/' || c == u'\\')) out += QChar(0x200B);
    }
    while (end < text.size() && text[end].isSpace()) out += text[end++];
    start = end;
  }
  return out;
}

int messageBoxWidthFor(const QString& title) {
  // The caption's font is the window manager's; the application's bold font is a fair guess,
  // and the frame leaves room for the caption's own buttons.
  QFont caption = QApplication::font();
  caption.setBold(true);
  constexpr int kCaptionButtonsAndMargins = 140;
  return QFontMetrics(caption).horizontalAdvance(title) + kCaptionButtonsAndMargins;
}

void WidgetDialogs::showMessage(const Message& message) {
  const QString title = fromUtf8(message.title);
  QMessageBox box(QMessageBox::NoIcon, title, wrappableText(fromUtf8(message.text)),
                  QMessageBox::Ok, parent_);
  box.setTextFormat(Qt::PlainText);
  // QMessageBox sizes itself to its text alone; a spacer across its grid holds it wide enough
  // for the title.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(
        new QSpacerItem(messageBoxWidthFor(title), 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
        grid->rowCount(), 0, 1, grid->columnCount());
  }
  // Some styles put an icon on the button as well; the box shows none at all.
  if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setIcon(QIcon());
  box.exec();
}

FileName nativeFileName(const QString& path, FileIo& io) {
  const QByteArray encoded = QFile::encodeName(path);
  if (!path.contains(QChar::ReplacementCharacter)) return encoded.toStdString();
  // Part by part from the root: each part with a replacement character is the one entry of its
  // folder that Qt shows by that name.
  const QStringList parts = path.split(u'/');
  std::string resolved;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    if (i > 0) resolved += '/';
    if (!part.contains(QChar::ReplacementCharacter)) {
      resolved += QFile::encodeName(part).toStdString();
      continue;
    }
    const ListResult folder = io.listFolder(resolved.empty() ? std::string("/") : resolved);
    if (!folder.ok()) return encoded.toStdString();
    std::string match;
    int matches = 0;
    for (const std::string& name : folder.names) {
      if (QFile::decodeName(QByteArray::fromStdString(name)) == part) {
        match = name;
        ++matches;
      }
    }
    if (matches != 1) return encoded.toStdString();
    resolved += match;
  }
  return resolved;
}

QString shownFileName(const FileName& name) {
  return QFile::decodeName(QByteArray::fromStdString(name));
}

}  // namespace zentrax::editor
