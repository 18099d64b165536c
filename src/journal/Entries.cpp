/*
 * Writes each kind of journal entry as JSON fields through a visitor, and returns the entry's
 * shape: its kind, whether it folds, its round trip, and whether its fold waits for the run to
 * end. An order writes its code, its word and its cause, then whichever details it has. The result
 * is chosen by whether the failure string is empty.
 */
#include "journal/Entries.h"

#include "base/CommandCodes.h"
#include "journal/Fields.h"
#include "journal/JsonLine.h"

namespace journal {

namespace {

// An empty value leaves the field out entirely, rather than writing "".
void appendOptional(JsonFields &fields, std::string_view name, const std::string &value)
{
    if (!value.empty())
        fields.text(name, value);
}

void appendOrder(JsonFields &fields, std::uint8_t code, const OrderCause &why)
{
    fields.integer(field::code, code)
        .text(field::order, commandWord(code))
        .text(field::cause, sourceKeyword(why.source));
    // What detail means depends on the source: the button's name for Button, the case for
    // SafeStop. For any other source it is not written.
    if (why.source == OrderSource::Button)
        appendOptional(fields, field::button, why.detail);
    appendOptional(fields, field::peer, why.peer);
    appendOptional(fields, field::nickname, why.nickname);
    if (why.source == OrderSource::SafeStop)
        appendOptional(fields, field::safeStopCase, why.detail);
}

void appendResult(JsonFields &fields, const std::string &failure, std::string_view succeeded, std::string_view failed)
{
    // An empty refusal gives "written" with no reason; a refusal of "busy" gives "refused" with
    // reason "busy".
    fields.text(field::result, failure.empty() ? succeeded : failed);
    appendOptional(fields, field::reason, failure);
}

struct Appender {
    JsonFields fields;

    EntryShape operator()(const PortOrder &order)
    {
        appendOrder(fields, order.code, order.why);
        appendResult(fields, order.refusal, result::written, result::refused);
        // Port orders fold, and a stop also sets foldsWhole, so a standing stop folds until its
        // run ends.
        return {kind::port, true, std::nullopt, order.code == CodeStop};
    }

    EntryShape operator()(const RelayOrder &order)
    {
        appendOrder(fields, order.code, order.why);
        fields.text(field::server, order.server);
        appendResult(fields, order.failure, result::acknowledged, result::failed);
        // Only an acknowledged relay carries its round trip; a failed one carries none.
        return {kind::relay, true, order.failure.empty() ? std::optional(order.rttMs) : std::nullopt,
                order.code == CodeStop};
    }

    EntryShape operator()(const RefusedOrder &order)
    {
        appendOrder(fields, order.code, order.why);
        fields.text("reason", order.reason);
        // Refused orders never fold, and their reason is written even when it is empty.
        return {"refused", false, std::nullopt};
    }

    EntryShape operator()(const ChatLine &line)
    {
        fields.text(field::direction, line.direction == ChatDirection::Sent ? direction::sent : direction::received)
            .text(field::peer, line.peer)
            .text(field::nickname, line.nickname)
            .text(field::text, line.text);
        // Chat lines never fold, so two identical lines are written as two lines.
        return {kind::chat, false, std::nullopt};
    }

    EntryShape operator()(const PortLink &link)
    {
        // The port's link events write their state and port, plus the reason when there is one.
        fields.text("state", link.lost ? "lost" : "back").text("port", link.port);
        appendOptional(fields, "reason", link.reason);
        return {"port_link", false, std::nullopt};
    }

    EntryShape operator()(const Note &note)
    {
        fields.text(field::text, note.text);
        return {kind::note, false, std::nullopt};
    }
};

} // namespace

EntryShape appendEntryFields(std::string &out, const Entry &entry)
{
    // The fields are appended to whatever out already holds.
    return std::visit(Appender{JsonFields(out)}, entry);
}

} // namespace journal
