#pragma once

#include "counter/Coupons.h"

#include <QString>
#include <QtGlobal>
#include <vector>

// A text the pharmacist types, as the session last set it (emptied after a sale, the card number
// after a lookup, the amount from the product lines…). The field holds what is typed; the window
// puts `text` into it only when `serial` has moved since it last did, so that a paint never
// overwrites what is being typed.
struct TypedText
{
    QString text;
    quint64 serial = 0;
};

// Everything the counter window shows of the customer at the counter, as values: the session
// changes it, the window paints it. What the pharmacist types stays in the fields and is handed to
// the flows that need it. Texts are exactly those of the controls named beside them.
struct CounterShown
{
    TypedText search; // search
    QString name;     // lblnom: civility, first name and name
    QString address;  // lbladresse
    QString mail;     // lblmail
    QString mobile;   // lblmobile
    QString landline; // lblfixe
    QString lastsale; // lbldernvente, dd/mm/yyyy
    QString points;   // encours
    TypedText amount; // addpoint
    TypedText number; // ednumvente
    // One per row of listecoupons; a row without a coupon is empty. Two empty rows at first.
    std::vector<Coupons::Coupon> coupons = std::vector<Coupons::Coupon>(2);

    // The sales kept while the platform could not be reached, not yet sent (btventesenattente).
    int kept = 0;
    // The sales and coupon uses sent at the counter that the platform has not confirmed yet:
    // "1 vente à confirmer" (lblaconfirmer); empty when there is none.
    QString confirming;
    // Why the file of kept sales and writes to confirm cannot be used; empty when it can.
    QString outboxFailure;

    // The caption of btsearch and its picture: the refresh picture with "Actualiser".
    QString searchcaption = QStringLiteral("Chercher");
    bool refreshpicture = false;
    // What can be used. At start the sale buttons and the points ticket can, until the first
    // change of the search text or the first reset.
    bool products = false;    // dbgridproduits
    bool coupongrid = false;  // listecoupons
    bool amountfield = false; // addpoint
    bool sale = true;         // btnadd
    bool addTen = true;       // add10pts
    bool pointsticket = true; // btnprintpoints
};
