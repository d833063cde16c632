#include "editor/AddSnippet.h"

#include "model/LiveQuery.h"
#include "model/ObjectContext.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kestrova {

namespace {

QGroupBox *section(const QString &header, QWidget *content, QWidget *parent)
{
    auto *box = new QGroupBox(header, parent);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

} // namespace

AddSnippet::AddSnippet(const AddSnippetEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_ownItems(std::make_unique<LiveQuery>(*environment.context, Entity::Snippet))
    , m_model(std::make_unique<AddSnippetModel>(*environment.context, *m_ownItems, false, environment.pasteboard,
                                                environment.dismiss))
{
    build();
}

AddSnippet::AddSnippet(std::function<void()> dismiss, ObjectContext &context, LiveQuery &items, bool doCopy,
                       Pasteboard *pasteboard, QWidget *parent)
    : QWidget(parent)
    , m_model(std::make_unique<AddSnippetModel>(context, items, doCopy, pasteboard, std::move(dismiss)))
{
    build();
}

AddSnippet::~AddSnippet() = default;

void AddSnippet::build()
{
    setFixedWidth(400);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("content"));
    QFont font = QApplication::font();
    font.setPixelSize(13); // the window is measured in the same units
    m_text->setFont(font);
    m_text->setFixedHeight(200);
    m_text->setTabChangesFocus(true); // Tab goes on to the folder; Ctrl+Tab types a tab
    m_text->installEventFilter(this);
    m_folder = new QComboBox(this);
    m_folder->setObjectName(QStringLiteral("folder"));
    m_newFolderLabel = new QLabel(QStringLiteral("New folder name:"), this);
    m_newFolder = new QLineEdit(this);
    m_newFolder->setObjectName(QStringLiteral("newFolder"));

    auto *folderBox = new QWidget(this);
    auto *folderRows = new QFormLayout(folderBox);
    folderRows->setContentsMargins(0, 0, 0, 0);
    folderRows->addRow(m_folder);
    folderRows->addRow(m_newFolderLabel, m_newFolder);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *add = new QPushButton(QStringLiteral("Add Snippet"), this);
    add->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    buttons->addStretch();

    auto *column = new QVBoxLayout(this);
    column->addWidget(section(QStringLiteral("Title"), m_title, this));
    column->addWidget(section(QStringLiteral("Content"), m_text, this));
    column->addWidget(section(QStringLiteral("Folder"), folderBox, this));
    column->addLayout(buttons);

    connect(m_title, &QLineEdit::textChanged, this, [this](const QString &text) { m_model->fields.title = text; });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { m_model->fields.text = m_text->toPlainText(); });
    connect(m_newFolder, &QLineEdit::textChanged, this, [this](const QString &text) { m_model->fields.newFolder = text; });
    connect(m_folder, &QComboBox::activated, this,
            [this](int index) { m_model->setSelectedFolder(m_folder->itemData(index).toInt()); });
    connect(cancel, &QPushButton::clicked, m_model.get(), &AddSnippetModel::cancel);
    connect(add, &QPushButton::clicked, m_model.get(), &AddSnippetModel::add);
    // Return in a line adds, as the default button says.
    connect(m_title, &QLineEdit::returnPressed, m_model.get(), &AddSnippetModel::add);
    connect(m_newFolder, &QLineEdit::returnPressed, m_model.get(), &AddSnippetModel::add);
    connect(m_model.get(), &AddSnippetModel::changed, this, &AddSnippet::refresh);
    connect(m_model.get(), &AddSnippetModel::foldersChanged, this, &AddSnippet::fillFolders);
    fillFolders();
    refresh();
}

void AddSnippet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_appeared, true))
        return;
    m_model->appear();
    m_title->setFocus();
}

bool AddSnippet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            m_text->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AddSnippet::keyPressEvent(QKeyEvent *event)
{
    // Escape is Cancel in a window of its own; inside the menu's page it closes the menu.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier
        && window()->windowType() != Qt::Popup) {
        m_model->cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AddSnippet::fillFolders()
{
    const QSignalBlocker blocker(m_folder);
    m_folder->clear();
    for (const auto &choice : m_model->folderChoices())
        m_folder->addItem(choice.text, choice.value);
    const int current = m_folder->findData(int(m_model->fields.selectedFolder));
    m_folder->setCurrentIndex(current >= 0 ? current : 0);
}

void AddSnippet::refresh()
{
    if (m_text->toPlainText() != m_model->fields.text) {
        const QSignalBlocker blocker(m_text);
        m_text->setPlainText(m_model->fields.text);
    }
    m_newFolderLabel->setVisible(m_model->showsNewFolderName());
    m_newFolder->setVisible(m_model->showsNewFolderName());
    // As high as what is shown, with no empty space under the buttons.
    layout()->invalidate();
    setFixedHeight(sizeHint().height());
}

QWidget *openAddSnippetWindow(bool doCopy, ObjectContext &context, Pasteboard *pasteboard)
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Add Snippet"));
    auto *items = new LiveQuery(context, Entity::Snippet, window);
    auto *form = new AddSnippet([window] { window->close(); }, context, *items, doCopy, pasteboard, window);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize); // the form's size, never larger
    layout->addWidget(form);
    window->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace kestrova
