#include "history/HistoryWindow.h"

#include "api/QuilbaError.h"
#include "data/FittedColumns.h"
#include "data/MemoryTable.h"
#include "history/HistoryRows.h"
#include "platform/Dialogs.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

HistoryWindow::HistoryWindow(MemoryTable& historique, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_historique(historique), m_dialogs(dialogs), m_eventsGrid(new QTableView(this)),
      m_cancelButton(new QPushButton(u"Annuler"_s))
{
    setObjectName(u"formhisto"_s);
    setWindowTitle(u"Historique "_s);
    setModal(false);
    resize(505, 231);

    m_eventsGrid->setObjectName(u"DBGrid1"_s);
    m_eventsGrid->setModel(&m_historique);
    m_eventsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_eventsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_eventsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_eventsGrid->verticalHeader()->hide();
    // A list to read: the arrows move in it, Tab leaves it for "Annuler".
    m_eventsGrid->setTabKeyNavigation(false);
    const int uDate = m_historique.fieldIndex(u"uDate"_s);
    const int Valeur = m_historique.fieldIndex(u"Valeur"_s);
    for (int column = 0; column < m_historique.columnCount(); ++column)
        m_eventsGrid->setColumnHidden(column, column == uDate || column == Valeur);
    // "Date", "Type" and "Commentaire" at most 130, 180 and 270 pixels, within the window's width.
    std::vector<int> most(static_cast<std::size_t>(m_historique.columnCount()), -1);
    most[static_cast<std::size_t>(m_historique.fieldIndex(u"Date"_s))] = 130;
    most[static_cast<std::size_t>(m_historique.fieldIndex(u"Type"_s))] = 180;
    most[static_cast<std::size_t>(m_historique.fieldIndex(u"Commentaire"_s))] = 270;
    m_fit = new FittedColumns(m_eventsGrid, most);

    auto* panel = new QWidget(this);
    panel->setObjectName(u"Panel1"_s);
    panel->setFixedHeight(41);
    auto* panellayout = new QHBoxLayout(panel);
    panellayout->setContentsMargins(0, 0, 0, 0);
    m_cancelButton->setObjectName(u"Button1"_s);
    m_cancelButton->setAutoDefault(false);
    // Enter closes the window as Escape does: there is nothing else to do in it.
    m_cancelButton->setDefault(true);
    panellayout->addStretch();
    panellayout->addWidget(m_cancelButton);
    panellayout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_eventsGrid);
    layout->addWidget(panel);

    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::close);
    // Every way of closing (button, close box, Escape) ends in finished.
    connect(this, &QDialog::finished, this, [this] {
        m_historique.clear();
        // The counter takes the keyboard back, where the pharmacist left it.
        if (QWidget* counter = parentWidget(); counter && counter->isVisible())
            counter->activateWindow();
    });
}

void HistoryWindow::historiqueRequested(const std::optional<JsonValue>& eventlist)
{
    if (!eventlist)
        return;
    if (HistoryRows::isEmpty(*eventlist)) {
        m_dialogs.information(u"Il n'y a pas d'historique pour ce client"_s);
        return;
    }
    execute(*eventlist);
}

void HistoryWindow::execute(const JsonValue& eventlist)
{
    try {
        HistoryRows::fill(m_historique, eventlist);
    } catch (const QuilbaError& error) {
        m_dialogs.exception(error.message());
        return;
    }
    m_fit->fit();
    if (m_historique.rowCount() > 0)
        m_eventsGrid->setCurrentIndex(m_historique.index(0, m_historique.fieldIndex(u"Date"_s)));
    if (!isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    m_eventsGrid->setFocus();
}
