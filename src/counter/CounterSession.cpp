#include "counter/CounterSession.h"

#include "api/CounterClient.h"
#include "api/JsonGetters.h"
#include "api/JsonValue.h"
#include "api/QuilbaError.h"
#include "api/ReplyBuffer.h"
#include "counter/CounterRules.h"
#include "counter/CounterState.h"
#include "counter/Reconciliation.h"
#include "counter/Sale.h"
#include "counter/SaleLines.h"
#include "counter/Settlement.h"
#include "members/Lookup.h"
#include "members/QueryFailure.h"
#include "outbox/KeptSales.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "settings/Settings.h"

#include <algorithm>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

// A flow of the session running: what it changes on the counter is said once, when the outermost
// flow ends.
class CounterSession::Flow
{
public:
    explicit Flow(CounterSession& session) : m_session(session) { ++m_session.m_flows; }
    ~Flow()
    {
        if (--m_session.m_flows == 0 && std::exchange(m_session.m_touched, false))
            emit m_session.changed();
    }
    Flow(const Flow&) = delete;
    Flow& operator=(const Flow&) = delete;

private:
    CounterSession& m_session;
};

void CounterOutcome::append(const CounterOutcome& later)
{
    sent.append(later.sent);
    replies.insert(replies.end(), later.replies.begin(), later.replies.end());
    told.insert(told.end(), later.told.begin(), later.told.end());
    loaded = loaded || later.loaded;
}

QStringList CounterOutcome::texts() const
{
    QStringList texts;
    for (const Message& message : told)
        texts.append(message.text);
    return texts;
}

CounterSession::CounterSession(const Context& context, QObject* parent)
    : QObject(parent), m_context(context), m_state(new CounterState(this)), m_tickets(context.clock)
{
    const SaleLines& produits = m_state->Produits();
    connect(&produits, &SaleLines::lineStored, this, &CounterSession::amountfromlines);
    connect(&produits, &SaleLines::lineDeleted, this, &CounterSession::amountfromlines);
}

CounterSession::~CounterSession() = default;

void CounterSession::touched()
{
    if (m_flows > 0)
        m_touched = true;
    else
        emit changed();
}

void CounterSession::showNow()
{
    if (std::exchange(m_touched, false))
        emit changed();
}

bool CounterSession::idle() const
{
    return m_state->idle();
}

void CounterSession::searchEdited()
{
    const Flow flow(*this);
    searchChange();
    touched();
}

void CounterSession::setTyped(TypedText& typed, const QString& text)
{
    typed.text = text;
    ++typed.serial;
    touched();
}

void CounterSession::setSearch(const QString& text)
{
    if (m_shown.search.text == text)
        return;
    setTyped(m_shown.search, text);
    searchChange();
}

void CounterSession::searchChange()
{
    m_shown.sale = false;
    m_shown.addTen = false;
    if (!m_state->idle()) {
        resetcounter();
        m_state->setIdle(true);
    }
}

void CounterSession::clearCoupons()
{
    for (Coupons::Coupon& coupon : m_shown.coupons)
        coupon = Coupons::Coupon();
    touched();
}

void CounterSession::resetcounter()
{
    for (Coupons::Coupon& coupon : m_shown.coupons)
        coupon = Coupons::Coupon();
    for (QString* text : {&m_shown.points, &m_shown.name, &m_shown.address, &m_shown.mobile, &m_shown.mail,
                          &m_shown.landline, &m_shown.lastsale})
        text->clear();
    setTyped(m_shown.amount, QString());
    setTyped(m_shown.number, QString());
    m_shown.products = false;
    m_shown.coupongrid = false;
    m_shown.amountfield = true;
    m_shown.sale = false;
    m_shown.addTen = false;
    m_state->member().init();
    m_state->Produits().clear();
    letGoTyped();
    m_shown.pointsticket = false;
    m_shown.searchcaption = u"Rechercher"_s;
    m_shown.refreshpicture = false;
    touched();
}

void CounterSession::entermember()
{
    m_shown.products = true;
    m_shown.coupongrid = true;
    m_shown.amountfield = true;
    m_shown.sale = true;
    m_shown.pointsticket = true;
    m_shown.addTen = true;
    m_shown.refreshpicture = true;
    m_shown.searchcaption = u"Actualiser"_s;
}

void CounterSession::refreshMember()
{
    const Flow flow(*this);
    const Member& member = m_state->member();
    m_shown.address = Lookup::addressLine(member);
    m_shown.name = Lookup::nameLine(member);
    m_shown.mail = member.Getemail();
    m_shown.mobile = member.Getmobile();
    m_shown.landline = member.Getfixe();
    // The member stays shown: its card number is no change of the search text.
    setTyped(m_shown.search, member.Getcardnumber());
}

Tickets::Member CounterSession::shownMember() const
{
    const Member& member = m_state->member();
    return {member.Getprenom(), member.Getnom(), member.Getcardnumber(), m_shown.name};
}

CounterOutcome CounterSession::refresh()
{
    return lookup(m_shown.search.text);
}

CounterOutcome CounterSession::lookup(const QString& text)
{
    const Flow flow(*this);
    CounterOutcome outcome;
    CounterOutcome* const outer = m_recording;
    m_recording = &outcome;
    try {
        runLookup(text, outcome);
    } catch (const QueryFailure& failure) {
        outcome.replies.push_back(failure.reply());
        outcome.result =
            failure.reply().sent ? CounterOutcome::Result::Unconfirmed : CounterOutcome::Result::NotSent;
        const QStringList messages = Lookup::failureMessages(failure.reply());
        if (failure.reply().status != 0 && !failure.reply().proxyerror) {
            outcome.result = CounterOutcome::Result::Refused;
            for (const QString& message : messages)
                outcome.inform(message);
        } else {
            outcome.fail(messages.value(0));
        }
    } catch (const QuilbaError& error) {
        outcome.result = CounterOutcome::Result::Refused;
        outcome.fail(error.message());
    } catch (const std::exception& error) {
        outcome.result = CounterOutcome::Result::Refused;
        outcome.fail(QString::fromUtf8(error.what()));
    }
    m_recording = outer;
    return outcome;
}

void CounterSession::runLookup(const QString& text, CounterOutcome& outcome)
{
    const Lookup::Plan plan = Lookup::planSearch(text, m_context.settings.idpharma());
    if (plan.action == Lookup::Plan::Action::Nothing)
        return;
    if (plan.action == Lookup::Plan::Action::TooShort) {
        outcome.inform(Lookup::tooShortMessage());
        return;
    }
    setSearch(plan.text);
    clearCoupons();
    m_context.buffer.appendLine(plan.line);
    outcome.sent.append(plan.line);
    const QDateTime asked = m_context.clock.now();
    const HttpReply reply = Lookup::post(m_context.client, plan.line);
    outcome.replies.push_back(reply);
    outcome.result = CounterOutcome::Result::Done;

    const Lookup::Reply read = Lookup::readReply(ReplyBuffer::normalised(reply.body));
    switch (read.kind) {
    case Lookup::Reply::Kind::List:
        chooseAmong(read.rows, outcome);
        break;
    case Lookup::Reply::Kind::Member:
        loadMember(read.member, asked, outcome);
        break;
    case Lookup::Reply::Kind::Refusal:
        outcome.result = CounterOutcome::Result::Refused;
        outcome.inform(read.message);
        break;
    case Lookup::Reply::Kind::Invalid:
        outcome.result = CounterOutcome::Result::Refused;
        outcome.fail(read.message);
        break;
    case Lookup::Reply::Kind::Other:
        break;
    }
}

void CounterSession::chooseAmong(const std::vector<QStringList>& rows, CounterOutcome& outcome)
{
    touched();
    const std::optional<QString> id = m_chooser ? m_chooser(rows) : std::nullopt;
    const QString chosen = id ? u"ID="_s + *id : QString();
    setSearch(chosen);
    // The member chosen is looked up again by its id, and loaded.
    if (!chosen.isEmpty())
        runLookup(chosen, outcome);
}

void CounterSession::loadMember(const JsonValue& member, const QDateTime& asked, CounterOutcome& outcome)
{
    // Each step keeps at once what it read: a load that stops keeps what it has shown so far.
    const QString previousid = m_state->currentmemberid();
    setSearch(gettext(member, u"cardnumber"_s));
    m_shown.points = gettext(member, u"nbPoint"_s);
    m_state->setCurrentmemberid(gettext(member, u"id"_s));
    m_state->member().fromjson(member);
    // Said once for the member, not again at each refresh after a sale or a coupon.
    const int leftout = m_state->member().childrenLeftOut();
    if (leftout > 0 && previousid != m_state->currentmemberid())
        outcome.inform(Member::childrenLeftOutMessage(leftout));
    m_shown.name = Lookup::nameLine(m_state->member());

    QString text;
    if (trygettext(member, u"dateUpdate"_s, text))
        m_shown.lastsale = frdate(text);
    if (trygettext(member, u"email"_s, text))
        m_shown.mail = text;
    if (trygettext(member, u"mobile"_s, text))
        m_shown.mobile = text;
    if (trygettext(member, u"tel"_s, text))
        m_shown.landline = text;
    const JsonValue* address = member.find("address");
    if (address && address->isObject() && address->find("line1"))
        m_shown.address = Lookup::addressLine(m_state->member());
    const JsonValue* event = member.find("event");
    m_state->setEventlist(event ? std::optional<JsonValue>(*event) : std::nullopt, asked);
    settlePending(outcome);
    if (m_memberRead) {
        for (const QString& text : m_memberRead(member, asked))
            outcome.inform(text);
        refreshKept();
    }

    m_shown.sale = true;
    m_state->setIdle(false);
    entermember();
    outcome.loaded = true;
    touched();
    if (!m_context.nocoupon) {
        // The member is shown while its coupons are asked: the query may take long.
        showNow();
        querycoupons();
    }
}

void CounterSession::querycoupons()
{
    if (m_shown.search.text.isEmpty())
        return;
    const QString line = Coupons::queryLine(m_context.settings.idpharma(), m_state->currentmemberid(),
                                            nowText(m_context.clock));
    if (m_recording)
        m_recording->sent.append(line);
    const HttpReply reply = Lookup::post(m_context.client, line);
    if (m_recording)
        m_recording->replies.push_back(reply);
    const Coupons::Fill fill = Coupons::readFill(ReplyBuffer::normalised(reply.body));
    for (const QByteArray& element : fill.lines)
        m_context.buffer.appendLine(QString::fromUtf8(element));

    // A coupon whose use is among the member's events is used, even while its status says
    // otherwise (the status update after the use did not land): it is not offered again.
    const QSet<QString> used = Reconciliation::usedCoupons(m_state->eventlist());
    std::vector<QStringList> rows;
    for (const QStringList& row : fill.rows) {
        if (!used.contains(row.value(Coupons::Id)))
            rows.push_back(row);
    }
    const int count = fill.count - static_cast<int>(fill.rows.size() - rows.size());

    std::vector<Coupons::Coupon>& coupons = m_shown.coupons;
    const std::size_t filled = rows.size();
    if (fill.kind == Coupons::Fill::Kind::List && coupons.size() < filled)
        coupons.resize(filled);
    for (std::size_t row = 0; row < filled; ++row) {
        if (row < coupons.size()) {
            coupons[row] = Coupons::Coupon::fromCells(rows.at(row));
            if (m_confirmingCoupons.contains(coupons[row].id)) {
                coupons[row].confirming = true;
                coupons[row].use = Coupons::confirmingCaption();
            }
        }
    }
    if (fill.kind == Coupons::Fill::Kind::Single && rows.empty() && !fill.rows.empty() && !coupons.empty())
        coupons[0] = Coupons::Coupon();
    touched();
    if (!fill.error.isEmpty())
        throw QuilbaError(fill.error);
    if (fill.kind == Coupons::Fill::Kind::List)
        coupons.resize(static_cast<std::size_t>(std::max(1, count)));
    touched();
}

HttpReply CounterSession::put(const QString& text, CounterOutcome& outcome)
{
    outcome.sent.append(text);
    HttpReply reply = m_context.client.httpput(text);
    outcome.replies.push_back(reply);
    return reply;
}

QDateTime CounterSession::settleAfter(bool processingover) const
{
    const QDateTime now = m_context.clock.now();
    const int limit = m_keptSales ? m_keptSales->processingLimitSeconds() : KeptSales::processingLimit();
    return processingover ? now : now.addSecs(limit);
}

KeptSale CounterSession::newWrite(KeptSale::Kind kind, const QString& request) const
{
    KeptSale write;
    write.kind = kind;
    write.memberid = m_state->currentmemberid();
    write.membername = m_shown.name;
    write.cardnumber = m_state->member().Getcardnumber();
    write.request = request.toUtf8();
    // The member's events before it leaves: it is looked for among the events that come after.
    write.before = Reconciliation::eventKeys(m_state->eventlist());
    return write;
}

bool CounterSession::begin(const KeptSale& write, std::optional<qint64>& id)
{
    id.reset();
    if (!m_keptSales)
        return true;
    id = m_keptSales->begin(write);
    if (id)
        return true;
    // Another counter is using this coupon: its use is not sent a second time.
    if (m_keptSales->busy())
        return false;
    // Without the file a lost reply cannot be settled later: the pharmacist decides.
    return m_context.dialogs.question(KeptSales::unnotedQuestion(m_keptSales->errorString()));
}

void CounterSession::drop(const std::optional<qint64>& id)
{
    // Its outcome is known: it leaves the file while the counter goes on.
    if (id && m_keptSales)
        m_keptSales->settleLater(*id);
}

void CounterSession::letGoTyped()
{
    // Its inputs leave the counter: whoever reads the member's events next settles it.
    if (m_typedSale && m_keptSales)
        m_keptSales->await(*m_typedSale, QDateTime());
    m_typedSale.reset();
}

void CounterSession::clearSaleInputs()
{
    setTyped(m_shown.amount, QString());
    setTyped(m_shown.number, QString());
    m_state->Produits().clear();
    m_typedSale.reset();
}

std::optional<bool> CounterSession::salePending()
{
    if (!m_keptSales)
        return false;
    const std::optional<std::vector<KeptSale>> pending = m_keptSales->pendingFor(m_state->currentmemberid());
    if (!pending)
        return std::nullopt;
    return std::any_of(pending->begin(), pending->end(),
                       [](const KeptSale& write) { return write.kind == KeptSale::Kind::Sale; });
}

void CounterSession::settlePending(CounterOutcome& outcome)
{
    m_confirmingCoupons.clear();
    if (!m_keptSales)
        return;
    const std::optional<std::vector<KeptSale>> pending = m_keptSales->pendingFor(m_state->currentmemberid());
    if (!pending) {
        outcome.fail(m_keptSales->errorString());
        return;
    }
    for (const KeptSale& write : *pending) {
        // The running flow holds its own write; another counter, or the background sender, may
        // be settling one now.
        const bool typed = m_typedSale == write.id;
        const KeptSales::Claimed claimed = m_flowWrite == write.id || typed
                                               ? KeptSales::Claimed{KeptSales::Status::Done, write}
                                           : write.held ? KeptSales::Claimed{KeptSales::Status::Held, write}
                                                        : m_keptSales->claimWrite(write.id);
        if (claimed.status != KeptSales::Status::Done) {
            if (write.kind == KeptSale::Kind::Coupon)
                m_confirmingCoupons.insert(write.couponId);
            continue;
        }
        const Settlement::Settled settled = m_settlement->settle(
            claimed.sale, m_state->eventlist(), m_state->eventsAsked(),
            typed ? Settlement::IfNotRecorded::Drop : Settlement::IfNotRecorded::Keep, typed);
        m_settled.insert(write.id, {settled.state, settled.statusConfirmed});
        if (!settled.failure.isEmpty())
            outcome.fail(settled.failure);
        if (settled.state == WriteResult::State::NotYetKnown) {
            if (write.kind == KeptSale::Kind::Coupon)
                m_confirmingCoupons.insert(write.couponId);
            continue;
        }
        if (typed) {
            m_typedSale.reset();
            // Recorded: the sale on the counter is done, as after the platform's OK.
            if (settled.state == WriteResult::State::Recorded)
                clearSaleInputs();
        }
        // The running flow tells what became of its own write.
        if (m_flowWrite == write.id)
            continue;
        const bool recorded = settled.state == WriteResult::State::Recorded;
        if (write.kind == KeptSale::Kind::Coupon) {
            if (recorded && !settled.statusConfirmed)
                outcome.inform(Reconciliation::statusNotConfirmedMessage());
            else
                outcome.inform(recorded ? Settlement::couponRecordedMessage()
                                        : Settlement::couponNotRecordedMessage());
        } else if (typed) {
            outcome.inform(recorded ? Reconciliation::saleConfirmedMessage()
                                    : Reconciliation::saleNotRecordedMessage());
        } else {
            outcome.inform(recorded ? Settlement::saleRecordedMessage(write)
                                    : Settlement::saleKeptMessage(write));
        }
    }
    refreshKept();
}

CounterOutcome CounterSession::validate(const SaleInput& input, const std::function<bool()>& storeLines)
{
    const Flow flow(*this);
    if (m_state->idle() || !storeLines)
        return sale(input);
    CounterOutcome outcome;
    const quint64 amountbefore = m_shown.amount.serial;
    if (!storeLines())
        return outcome;
    // The amount the lines stored now give is not the one the pharmacist validated.
    if (m_shown.amount.serial != amountbefore && m_shown.amount.text != input.amount) {
        outcome.result = CounterOutcome::Result::Nothing;
        outcome.inform(Sale::amountChangedMessage(m_shown.amount.text));
        touched();
        return outcome;
    }
    return sale(input);
}

CounterOutcome CounterSession::sale(const SaleInput& input)
{
    const Flow flow(*this);
    CounterOutcome outcome;
    // Only to the member shown: currentmemberid still names the member shown before.
    if (m_state->idle()) {
        outcome.inform(Sale::noMemberMessage());
        return outcome;
    }
    const QString amount = input.amount;
    if (Sale::isEmpty(amount)) {
        outcome.inform(Sale::invalidMessage());
        return outcome;
    }
    m_context.client.client().setConnectTimeout(1000);
    switch (Sale::checkAmount(amount)) {
    case Sale::Check::Invalid:
        outcome.inform(Sale::invalidMessage());
        return outcome;
    case Sale::Check::Incorrect:
        outcome.inform(Sale::incorrectMessage());
        setTyped(m_shown.amount, u"0"_s);
        return outcome;
    case Sale::Check::Confirm:
        if (!m_context.dialogs.warning(Sale::confirmMessage()))
            return outcome;
        break;
    case Sale::Check::Ok:
        break;
    }

    // A sale of this member that the platform has not confirmed yet is never followed by another
    // one before its outcome is known: it may be this very sale, validated again. The member's
    // record, read again, may settle it now.
    std::optional<bool> pending = salePending();
    if (pending && *pending) {
        // Settled now or not, the pharmacist first sees what became of it.
        outcome.append(refresh());
        pending = salePending();
        if (pending && *pending) {
            outcome.result = CounterOutcome::Result::Unconfirmed;
            outcome.inform(Sale::pendingMessage());
        }
        touched();
        return outcome;
    }

    const Sale::Request request{
        m_state->currentmemberid(),  m_context.settings.idpharma(), input.seller, input.number, amount,
        m_state->Produits().stored()};
    const QString text = Sale::requestText(request) + u"\r\n"_s;
    KeptSale write = newWrite(KeptSale::Kind::Sale, text);
    write.amount = amount;
    write.seller = input.seller;
    write.number = input.number;
    // Noted before it leaves: whatever becomes of the reply, the sale is never sent twice.
    std::optional<qint64> id;
    if (!begin(write, id)) {
        outcome.result = CounterOutcome::Result::NotSent;
        outcome.inform(Sale::notSentMessage());
        touched();
        return outcome;
    }
    m_context.buffer.appendLine(text);
    m_shown.sale = false;
    touched();
    const HttpReply reply = put(text, outcome);
    m_shown.sale = true;
    const WriteResult result = WriteResult::read(reply);
    switch (result.state) {
    case WriteResult::State::Recorded:
        drop(id);
        break;
    case WriteResult::State::Refused:
        drop(id);
        outcome.result = CounterOutcome::Result::Refused;
        outcome.inform(Sale::refusedMessage(result.refusal));
        touched();
        return outcome;
    case WriteResult::State::NotRecorded:
        // The platform could not be reached: nothing left, so the sale can wait for it.
        if (result.neverLeft() && id && keep(*id, outcome))
            return outcome;
        drop(id);
        outcome.result = CounterOutcome::Result::NotSent;
        outcome.inform(result.denied ? Sale::deniedMessage(result.status) : Sale::notSentMessage());
        touched();
        return outcome;
    case WriteResult::State::NotYetKnown: {
        // It may be recorded, or being recorded: the member's events settle it, now or later.
        write.settleAfter = settleAfter(result.processingOver);
        WriteResult::State settled = WriteResult::State::NotYetKnown;
        if (id) {
            // Held through the refresh, which settles it: nobody else takes it meanwhile.
            m_keptSales->expect(*id, write.settleAfter);
            m_typedSale = id;
            m_flowWrite = id;
            m_settled.remove(*id);
            outcome.append(refresh());
            m_flowWrite.reset();
            settled = m_settled.value(*id).state;
        } else {
            const CounterOutcome refreshed = refresh();
            outcome.append(refreshed);
            settled =
                Settlement::judge(write, refreshed.loaded ? m_state->eventlist() : std::optional<JsonValue>(),
                                  m_state->eventsAsked());
        }
        switch (settled) {
        case WriteResult::State::Recorded:
            // The refresh that settled it showed the new points; the sale's inputs go, as after
            // the platform's OK.
            outcome.result = CounterOutcome::Result::Done;
            outcome.inform(Reconciliation::saleConfirmedMessage());
            if (!id)
                clearSaleInputs();
            touched();
            return outcome;
        case WriteResult::State::NotRecorded:
        case WriteResult::State::Refused:
            outcome.result = CounterOutcome::Result::NotSent;
            outcome.inform(Reconciliation::saleNotRecordedMessage());
            touched();
            return outcome;
        case WriteResult::State::NotYetKnown:
            outcome.result = CounterOutcome::Result::Unconfirmed;
            outcome.inform(id ? Sale::confirmingMessage() : Sale::unconfirmedMessage());
            touched();
            return outcome;
        }
        break;
    }
    }
    outcome.result = CounterOutcome::Result::Done;
    resetcounter();
    const CounterOutcome refreshed = refresh();
    outcome.append(refreshed);
    return outcome;
}

void CounterSession::setKeptSales(KeptSales* store)
{
    m_keptSales = store;
    m_settlement.reset();
    if (store) {
        m_settlement = std::make_unique<Settlement>(*store, m_context.clock, [this](const QString& text) {
            if (m_recording)
                return put(text, *m_recording);
            return m_context.client.httpput(text);
        });
    }
    refreshKept();
}

void CounterSession::refreshKept()
{
    const Flow flow(*this);
    if (!m_keptSales)
        return;
    const std::optional<KeptSales::Counts> counts = m_keptSales->counts();
    // A file that cannot be read leaves the counts as they were, and says why.
    const QString failure = counts ? QString() : m_keptSales->errorString();
    const QString confirming = counts ? KeptSales::confirmCaption(*counts) : m_shown.confirming;
    const int kept = counts ? counts->kept : m_shown.kept;
    if (kept != m_shown.kept || confirming != m_shown.confirming || failure != m_shown.outboxFailure) {
        m_shown.kept = kept;
        m_shown.confirming = confirming;
        m_shown.outboxFailure = failure;
        touched();
    }
}

bool CounterSession::keep(qint64 id, CounterOutcome& outcome)
{
    if (!m_context.dialogs.question(Sale::keepQuestion()))
        return false;
    if (m_keptSales->keepSale(id, QString()) != KeptSales::Status::Done) {
        outcome.fail(m_keptSales->errorString());
        return false;
    }
    // The next customer: the sale is no longer the counter's.
    outcome.result = CounterOutcome::Result::Kept;
    resetcounter();
    emptySearch();
    refreshKept();
    touched();
    return true;
}

CounterOutcome CounterSession::useCoupon(const Coupons::Coupon& coupon)
{
    CounterOutcome outcome;
    if (coupon.isNone())
        return outcome;
    const Flow flow(*this);
    // Then the member is read again, once, whatever the pharmacist answered: the coupons as the
    // platform holds them now. A lost reply was settled by a refresh already.
    if (!recordCoupon(coupon, outcome)) {
        clearCoupons();
        outcome.append(refresh());
    }
    return outcome;
}

bool CounterSession::recordCoupon(const Coupons::Coupon& coupon, CounterOutcome& outcome)
{
    // Its use was sent and is not known yet: never used a second time.
    if (coupon.confirming) {
        outcome.inform(Coupons::confirmingMessage());
        return false;
    }
    bool refreshed = false;
    if (m_context.dialogs.question(Coupons::confirmMessage())) {
        const QString text = Coupons::eventLine(m_state->currentmemberid(), m_context.settings.idpharma(),
                                                coupon.value, coupon.trackcode, coupon.id);
        KeptSale write = newWrite(KeptSale::Kind::Coupon, text);
        write.amount = coupon.value;
        write.couponId = coupon.id;
        std::optional<qint64> id;
        if (!begin(write, id)) {
            outcome.result = CounterOutcome::Result::NotSent;
            outcome.inform(m_keptSales && m_keptSales->busy() ? KeptSales::couponBusyMessage()
                                                              : Coupons::notRecordedMessage());
            return false;
        }
        // The coupon is marked only once its use is recorded as an event.
        HttpReply reply = put(text, outcome);
        const WriteResult result = WriteResult::read(reply);
        WriteResult::State use = result.state;
        bool statusconfirmed = true;
        bool statussent = false;
        if (use == WriteResult::State::NotYetKnown) {
            // The lookup that follows brings the member's events: a use found there is finished
            // by its status update and never sent again.
            write.settleAfter = settleAfter(result.processingOver);
            refreshed = true;
            if (id) {
                m_keptSales->expect(*id, write.settleAfter);
                m_flowWrite = id;
                m_settled.remove(*id);
                outcome.append(refresh());
                m_flowWrite.reset();
                if (!m_settled.contains(*id))
                    m_keptSales->await(*id, write.settleAfter);
                use = m_settled.value(*id).state;
                statusconfirmed = m_settled.value(*id).statusconfirmed;
                statussent = use == WriteResult::State::Recorded;
            } else {
                const CounterOutcome refreshed = refresh();
                outcome.append(refreshed);
                use = Settlement::judge(write,
                                        refreshed.loaded ? m_state->eventlist() : std::optional<JsonValue>(),
                                        m_state->eventsAsked());
            }
        } else if (use != WriteResult::State::Recorded) {
            drop(id);
        }
        switch (use) {
        case WriteResult::State::Recorded:
            outcome.result = CounterOutcome::Result::Done;
            if (!statussent) {
                reply = put(Coupons::statusLine(coupon.id, nowText(m_context.clock)), outcome);
                statusconfirmed = WriteResult::read(reply).recorded();
                drop(id);
            }
            // The use is recorded whatever becomes of the status: never "not recorded" then.
            if (!statusconfirmed)
                outcome.inform(Reconciliation::statusNotConfirmedMessage());
            break;
        case WriteResult::State::NotRecorded:
        case WriteResult::State::Refused:
            outcome.result =
                result.neverLeft() ? CounterOutcome::Result::NotSent : CounterOutcome::Result::Refused;
            outcome.inform(Coupons::notRecordedMessage());
            break;
        case WriteResult::State::NotYetKnown:
            outcome.result = CounterOutcome::Result::Unconfirmed;
            outcome.inform(id ? Coupons::confirmingUseMessage() : Coupons::unconfirmedMessage());
            break;
        }
        refreshKept();
    }
    return refreshed;
}

bool CounterSession::couponTicket(const Coupons::Coupon& coupon)
{
    if (coupon.isNone() || !m_reportOutput)
        return false;
    return m_tickets.printcoupon(shownMember(), {coupon.trackcode, coupon.enddate, coupon.value},
                                 m_context.settings.getpharmacie(), *m_reportOutput);
}

void CounterSession::pointsTicket()
{
    if (m_reportOutput)
        m_tickets.printPoints(shownMember(), m_shown.points, *m_reportOutput);
}

bool CounterSession::mayClose(const QString& amount)
{
    if (m_state->idle())
        return true;
    if (amount.isEmpty() && !m_state->Produits().anyTyped())
        return true;
    return m_context.dialogs.question(Sale::cancelQuestion());
}

bool CounterSession::nextCustomer(const QString& amount)
{
    const Flow flow(*this);
    if (!amount.isEmpty() && !m_context.dialogs.question(Sale::cancelQuestion()))
        return false;
    resetcounter();
    emptySearch();
    return true;
}

void CounterSession::emptySearch()
{
    // An emptied search text leaves the member, as an edit does; the field is emptied whatever
    // was typed in it.
    if (!m_shown.search.text.isEmpty())
        searchChange();
    setTyped(m_shown.search, QString());
}

CounterOutcome CounterSession::addTen(const QString& amount)
{
    const Flow flow(*this);
    CounterOutcome outcome;
    if (const std::optional<QString> raised = Sale::addTen(amount))
        setTyped(m_shown.amount, *raised);
    else
        outcome.fail(Sale::conversionMessage(amount));
    return outcome;
}

void CounterSession::amountfromlines()
{
    const Flow flow(*this);
    setTyped(m_shown.amount, Sale::amountfromlines(m_state->Produits().stored()));
}
