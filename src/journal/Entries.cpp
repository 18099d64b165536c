#include "journal/Entries.h"

#include "base/CommandCodes.h"
#include "journal/JsonLine.h"

namespace journal {

namespace {

void appendOptional(JsonFields &fields, std::string_view name, const std::string &value)
{
    if (!value.empty())
        fields.text(name, value);
}

void appendOrder(JsonFields &fields, std::uint8_t code, const OrderCause &why)
{
    fields.integer("code", code).text("order", commandWord(code)).text("cause", sourceKeyword(why.source));
    if (why.source == OrderSource::Button)
        appendOptional(fields, "button", why.detail);
    appendOptional(fields, "peer", why.peer);
    appendOptional(fields, "nickname", why.nickname);
    if (why.source == OrderSource::SafeStop)
        appendOptional(fields, "case", why.detail);
}

void appendResult(JsonFields &fields, const std::string &failure, std::string_view succeeded, std::string_view failed)
{
    fields.text("result", failure.empty() ? succeeded : failed);
    appendOptional(fields, "reason", failure);
}

struct Appender {
    JsonFields fields;

    EntryShape operator()(const PortOrder &order)
    {
        appendOrder(fields, order.code, order.why);
        appendResult(fields, order.refusal, "written", "refused");
        return {"port", true, std::nullopt, order.code == CodeStop};
    }

    EntryShape operator()(const RelayOrder &order)
    {
        appendOrder(fields, order.code, order.why);
        fields.text("server", order.server);
        appendResult(fields, order.failure, "acknowledged", "failed");
        return {"relay", true, order.failure.empty() ? std::optional(order.rttMs) : std::nullopt,
                order.code == CodeStop};
    }

    EntryShape operator()(const ChatLine &line)
    {
        fields.text("direction", line.direction == ChatDirection::Sent ? "sent" : "received")
            .text("peer", line.peer)
            .text("nickname", line.nickname)
            .text("text", line.text);
        return {"chat", false, std::nullopt};
    }

    EntryShape operator()(const Note &note)
    {
        fields.text("text", note.text);
        return {"note", false, std::nullopt};
    }
};

} // namespace

EntryShape appendEntryFields(std::string &out, const Entry &entry)
{
    return std::visit(Appender{JsonFields(out)}, entry);
}

} // namespace journal
