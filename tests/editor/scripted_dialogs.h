// Dialogs for tests: the file dialogs answer from a script, message boxes are recorded.
#pragma once

#include <QFile>
#include <QString>
#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "editor/session/editor_dialogs.h"

namespace zentrax::editor::test {

struct OpenCall {
  QString title, startDir, proposedName, filter;
};

struct Message {
  QString title, text;
  bool operator==(const Message&) const = default;
};

inline void PrintTo(const Message& message, std::ostream* out) {
  *out << '"' << message.title.toStdString() << "\" / \"" << message.text.toStdString() << '"';
}

class ScriptedDialogs final : public EditorDialogs {
 public:
  // The paths the open dialog yields, one per call; an empty one is a cancel.
  std::deque<QString> answers;
  std::vector<OpenCall> opens;
  std::vector<Message> messages;
  // The paths the save dialog and the document dialog yield, one per call.
  std::deque<QString> saveAnswers;
  std::deque<QString> documentAnswers;
  std::vector<OpenCall> saves;
  std::vector<OpenCall> documentOpens;
  // Runs while a message box would be open.
  std::function<void(const Message&)> whileShown;

  FileName askFileName(const FileDialogSetup& setup) override {
    const OpenCall call{QString::fromStdString(setup.title),
                        QFile::decodeName(QByteArray::fromStdString(setup.startFolder)),
                        QFile::decodeName(QByteArray::fromStdString(setup.proposedName)),
                        QString::fromStdString(setup.filterName)};
    switch (setup.kind) {
      case FileDialogKind::openRom:
        opens.push_back(call);
        return next(answers);
      case FileDialogKind::savePatch:
      case FileDialogKind::exportStats:
        saves.push_back(call);
        return next(saveAnswers);
      case FileDialogKind::importDocument:
        documentOpens.push_back(call);
        return next(documentAnswers);
    }
    return {};
  }

  void showMessage(const editor::Message& message) override {
    messages.push_back(
        {QString::fromStdString(message.title), QString::fromStdString(message.text)});
    if (whileShown) whileShown(messages.back());
  }

 private:
  static FileName next(std::deque<QString>& answers) {
    if (answers.empty()) return {};
    const QString answer = answers.front();
    answers.pop_front();
    return QFile::encodeName(answer).toStdString();
  }
};

}  // namespace zentrax::editor::test
