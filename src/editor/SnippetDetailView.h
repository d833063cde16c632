#pragma once

#include "editor/SnippetDetailModel.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kestrova {

class ObjectContext;

// The detail column's editor for one record: "Title" and its field, and for a snippet
// "Snippet" and the content editor, outlined in the accent colour while it has the focus.
// Every change is saved at once; a failed save shows a short message under the inputs.
class SnippetDetailView : public QWidget
{
    Q_OBJECT
public:
    SnippetDetailView(ObjectContext &viewContext, SnippetPtr snippet, QWidget *parent = nullptr);

    SnippetDetailModel &model() { return m_model; }
    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *contentField() const { return m_content; } // null for a folder
    QLabel *failureLabel() const { return m_failure; }

    // Shows the record's current texts where they changed elsewhere (a merge from another device).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFailure();

    SnippetDetailModel m_model;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QWidget *m_outline = nullptr;
    QLabel *m_failure = nullptr;
    QString m_shownContent;
};

} // namespace kestrova
