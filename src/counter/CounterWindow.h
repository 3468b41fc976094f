#pragma once

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QStringList>
#include <optional>

class QAction;
class CounterSession;
class CouponGrid;
class Dialogs;
class QKeyEvent;
class QLabel;
class QModelIndex;
class QLineEdit;
class QTableView;
class QTableWidget;
class QToolBar;
class QToolButton;
class SaleLinesModel;
class Settings;
class Shell;
struct CounterOutcome;
namespace Coupons {
struct Coupon;
}

// The counter window, the program's main window and hub: the search line, the member shown with
// points and coupons, the entry of the sale. It builds the controls, hands what the pharmacist
// types and asks to the CounterSession it shows (Program owns it), and shows what the session
// shows and tells. It starts in the Start state; the first reset brings it to Idle, a lookup that
// loads a member to Member shown.
class CounterWindow final : public QMainWindow
{
    Q_OBJECT
public:
    // What the window itself works with; all of it lives for the whole run.
    struct Context
    {
        const Settings& settings;
        Dialogs& dialogs;
        Shell& shell;
    };

    // `session`: the counter's flows, which this window shows; it outlives the window.
    CounterWindow(CounterSession& session, const Context& context, QWidget* parent = nullptr);
    ~CounterWindow() override;

    // The coupon grid's hint and actions.
    CouponGrid& coupons() { return *m_coupons; }

    // The lookup with the text of the search field ("Chercher", "Rechercher", "Actualiser").
    void btsearchClick();
    // Tells the pharmacist what the step told, its changes painted already; after a member was
    // loaded the keyboard goes to the product lines.
    void showOutcome(const CounterOutcome& outcome);
    // "Client Suivant": reset after confirmation when an amount is typed, search field emptied.
    void nextCustomer();
    // "ADELYA": the platform's operator page in the browser.
    void openOperatorPage();
    // The seller code typed.
    QString seller() const;

    // "Valider Vente" and Enter in the amount field: the lines being typed are stored, then the
    // session checks and sends the sale; a stored line that changed the amount stops it there.
    void validatesale();
    // "10 Points": the amount plus 10; an empty amount stays empty.
    void add10ptsClick();
    // The navigator: a new line at the end; the current line deleted after confirmation.
    void nbInsertClick();
    void nbDeleteClick();

    QLineEdit* search() const { return m_search; }
    QTableWidget* listecoupons() const { return m_listecoupons; }
    QTableView* dbgridproduits() const { return m_dbgridproduits; }
    QLineEdit* addpoint() const { return m_addpoint; }
    QLineEdit* edvendeur() const { return m_edvendeur; }
    QLineEdit* ednumvente() const { return m_ednumvente; }
    QToolButton* btsearch() const { return m_btsearch; }
    QToolButton* btnadd() const { return m_btnadd; }
    QToolButton* add10pts() const { return m_add10pts; }
    QToolButton* btnprintpoints() const { return m_btnprintpoints; }
    QLabel* lblnom() const { return m_lblnom; }
    QLabel* encours() const { return m_encours; }
    QToolButton* keptSalesButton() const { return m_keptSalesButton; }

signals:
    // Toolbar requests; the program wires them to the windows that answer them. Modification and
    // history are asked only while a member is shown.
    void adhesionRequested();
    void modificationRequested();
    void historiqueRequested();
    void parametresRequested();
    // "N ventes en attente d'envoi": the list of the kept sales.
    void keptSalesRequested();
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    QWidget* buildSearchPanel();
    QWidget* buildMemberPanel();
    QWidget* buildProductsPanel();
    QWidget* buildBottomBar();
    void orderTabs();
    // The keys of the buttons, shown in their tooltips.
    void setKeys();
    // F2: the search field takes the keyboard with its text selected, and a text there is looked
    // up as "Chercher" or "Actualiser" does.
    void searchKey();

    // Paints what the session shows.
    void render();
    // "Utiliser": the session records the use and reads the member again; then the pharmacist is
    // told.
    void usecoupon(const Coupons::Coupon& coupon);

    // Key rules of the products grid and of the amount field; true when the key is consumed.
    bool dbgridproduitsKeyPress(QObject* watched, QKeyEvent* key);
    bool addpointKeyPress(QKeyEvent* key);
    // Enter in the products grid, the text typed already stored in the field.
    void dbgridproduitsEnter();
    void dbgridproduitsCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    // Stores the line being entered; an empty new line is dropped. False (why shown, the cursor
    // on the line) when it cannot be stored.
    bool storeLine(int row);
    // Every line on screen as the sale sends it: the open cell editor committed, each line being
    // entered stored, empty new lines dropped. False when a line cannot be stored.
    bool storeLines();
    // Tells the number the grid could not read, the cursor back in its cell with what was typed;
    // false when there was none.
    bool tellRefusal();

    // A number typed in the products grid that its field cannot read, not told yet.
    struct Refusal
    {
        QPersistentModelIndex index;
        QString text;
        QString why;
    };
    std::optional<Refusal> m_refusal;

    CounterSession& m_session;
    Context m_context;
    CouponGrid* m_coupons = nullptr;

    QLineEdit* m_search = nullptr;
    QToolButton* m_btsearch = nullptr;
    QToolButton* m_btglyphrefresh = nullptr;
    QToolButton* m_btglyphsearch = nullptr;
    QLabel* m_lblnom = nullptr;
    QLabel* m_lbladresse = nullptr;
    QLabel* m_lblmail = nullptr;
    QLabel* m_lblmobile = nullptr;
    QLabel* m_lblfixe = nullptr;
    QLabel* m_lbldernvente = nullptr;
    QLabel* m_encours = nullptr;
    QToolButton* m_btnprintpoints = nullptr;
    QTableWidget* m_listecoupons = nullptr;
    QTableView* m_dbgridproduits = nullptr;
    // The sale's lines as dbgridproduits shows them.
    SaleLinesModel* m_produits = nullptr;
    QLineEdit* m_edvendeur = nullptr;
    QLineEdit* m_ednumvente = nullptr;
    QLineEdit* m_addpoint = nullptr;
    QToolButton* m_nbInsert = nullptr;
    QToolButton* m_nbDelete = nullptr;
    QToolButton* m_add10pts = nullptr;
    QToolButton* m_nextCustomer = nullptr;
    QToolButton* m_btnadd = nullptr;
    QToolButton* m_keptSalesButton = nullptr;
    QAction* m_keptAction = nullptr;
    QToolButton* m_confirmingButton = nullptr;
    QAction* m_confirmAction = nullptr;
    QList<QToolButton*> m_toolButtons;
    // The serials of the typed texts the session set that the fields show.
    quint64 m_searchSerial = 0;
    quint64 m_amountSerial = 0;
    quint64 m_numberSerial = 0;
};
