#include "editor/editor_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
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

bool isUsableFileName(const QString& name) {
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](QChar c) { return c.unicode() < 0x20 || c == u'/'; });
}

}  // namespace

DialogStart dialogStart(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) return {{}, isUsableFileName(path) ? path : QString()};
  const QString name = path.mid(slash + 1);
  return {slash == 0 ? QStringLiteral("/") : path.left(slash),
          isUsableFileName(name) ? name : QString()};
}

namespace {

// Qt's own dialog on every desktop, so that the filter and the typed names behave the same.
void configureFileDialog(QFileDialog& dialog, const QString& title, const QString& startDir,
                         const QString& proposedName, const QString& filter) {
  dialog.setWindowTitle(title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(filter);
  if (!startDir.isEmpty()) dialog.setDirectory(startDir);
  if (!proposedName.isEmpty()) dialog.selectFile(proposedName);
}

// The chosen path, or an empty string when the user cancels.
QString chosenPath(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace

void configureOpenDialog(QFileDialog& dialog, const QString& title, const QString& startDir,
                         const QString& proposedName, const QString& filter) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A name that does not exist yet may be typed; the load then reports it.
  dialog.setFileMode(QFileDialog::AnyFile);
  configureFileDialog(dialog, title, startDir, proposedName, filter);
  // Images copied from other systems often end in .NES.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
}

QString WidgetDialogs::openRomPath(const QString& title, const QString& startDir,
                                   const QString& proposedName, const QString& filter) {
  QFileDialog dialog(parent_);
  configureOpenDialog(dialog, title, startDir, proposedName, filter);
  return chosenPath(dialog);
}

QString WidgetDialogs::saveFilePath(const QString& title, const QString& startDir,
                                    const QString& proposedName, const QString& filter) {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  configureFileDialog(dialog, title, startDir, proposedName, filter);
  return chosenPath(dialog);
}

QString WidgetDialogs::openDocumentPath(const QString& title, const QString& startDir,
                                        const QString& filter) {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  configureFileDialog(dialog, title, startDir, {}, filter);
  return chosenPath(dialog);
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

int messageBoxWidthFor(const QString& title) {
  // The caption's font is the window manager's; the application's bold font is a fair guess,
  // and the frame leaves room for the caption's own buttons.
  QFont caption = QApplication::font();
  caption.setBold(true);
  constexpr int kCaptionButtonsAndMargins = 140;
  return QFontMetrics(caption).horizontalAdvance(title) + kCaptionButtonsAndMargins;
}

void WidgetDialogs::message(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent_);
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

}  // namespace zentrax::editor
