// Dialogs for tests: the open dialog answers from a script, message boxes are recorded.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "editor/editor_dialogs.h"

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

  QString openRomPath(const QString& title, const QString& startDir, const QString& proposedName,
                      const QString& filter) override {
    opens.push_back({title, startDir, proposedName, filter});
    if (answers.empty()) return {};
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }

  QString saveFilePath(const QString& title, const QString& startDir, const QString& proposedName,
                       const QString& filter) override {
    saves.push_back({title, startDir, proposedName, filter});
    return next(saveAnswers);
  }

  QString openDocumentPath(const QString& title, const QString& startDir,
                           const QString& filter) override {
    documentOpens.push_back({title, startDir, {}, filter});
    return next(documentAnswers);
  }

  void message(const QString& title, const QString& text) override {
    messages.push_back({title, text});
    if (whileShown) whileShown(messages.back());
  }

 private:
  static QString next(std::deque<QString>& answers) {
    if (answers.empty()) return {};
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace zentrax::editor::test
