#include "editor/SnippetDetailView.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kestrova {

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setCapitalization(QFont::SmallCaps);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Holds the content editor and draws its outline: the accent colour at half opacity while
// the editor has the focus, nothing otherwise.
class Outline : public QWidget
{
public:
    Outline(QWidget *editor, QWidget *parent) : QWidget(parent), m_editor(editor)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(editor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_editor->hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.5);
        QPen pen(accent, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    }

private:
    QWidget *m_editor;
};

} // namespace

SnippetDetailView::SnippetDetailView(ObjectContext &viewContext, SnippetPtr snippet, QWidget *parent)
    : QWidget(parent)
    , m_model(viewContext, std::move(snippet))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(heading(QStringLiteral("Title"), this));

    m_title = new QLineEdit(m_model.title(), this);
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_title->setMaximumWidth(400);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    m_title->setFont(titleFont);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(30, 0, 30, 10);
    titleRow->addWidget(m_title);
    layout->addLayout(titleRow);
    connect(m_title, &QLineEdit::textEdited, &m_model, &SnippetDetailModel::setTitle);

    if (!m_model.isFolder()) {
        layout->addWidget(heading(QStringLiteral("Snippet"), this));
        m_content = new QPlainTextEdit(this);
        m_shownContent = m_model.content();
        m_content->setPlainText(m_shownContent);
        QFont contentFont = m_content->font();
        contentFont.setPointSize(14);
        m_content->setFont(contentFont);
        m_content->setFrameShape(QFrame::NoFrame);
        m_content->installEventFilter(this);
        m_outline = new Outline(m_content, this);
        layout->addWidget(m_outline, 1);
        connect(m_content, &QPlainTextEdit::textChanged, this, [this] {
            m_shownContent = m_content->toPlainText();
            m_model.setContent(m_shownContent);
        });
    }

    m_failure = new QLabel(this);
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignHCenter);
    m_failure->hide();
    layout->addWidget(m_failure);
    if (m_model.isFolder())
        layout->addStretch(1);
    connect(&m_model, &SnippetDetailModel::saveFailureChanged, this, &SnippetDetailView::showFailure);
}

void SnippetDetailView::refresh()
{
    if (m_title->text() != m_model.title())
        m_title->setText(m_model.title());
    if (!m_content)
        return;
    // The record shares the buffer of what was typed last, so a keystroke's own save is cheap to see.
    const QString current = m_model.content();
    if (current.constData() == m_shownContent.constData() || current == m_shownContent)
        return;
    const QSignalBlocker quiet(m_content);
    m_shownContent = current;
    m_content->setPlainText(current);
}

void SnippetDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_model.initialFocus() == SnippetDetailModel::Field::contentField && m_content)
        m_content->setFocus();
    else
        m_title->setFocus();
}

bool SnippetDetailView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_outline->update();
    return QWidget::eventFilter(watched, event);
}

void SnippetDetailView::showFailure()
{
    const std::optional<QString> &failure = m_model.saveFailure();
    m_failure->setVisible(failure.has_value());
    if (failure)
        m_failure->setText(QStringLiteral("Not saved: %1. Your text is kept here and saved again at the next change.")
                               .arg(*failure));
}

} // namespace kestrova
