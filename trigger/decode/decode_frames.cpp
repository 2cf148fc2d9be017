// The frame lists. A frame enters its list when it ends or when the next one starts, so a
// frame without its closing event is kept whole and the count is the number of slots used.

#include <span>

#include "trigger/decode/decode_records.h"

namespace {

namespace event = decode_event;

// A view of the filled rows, not a copy; the count must lie between 0 and the number of rows.
std::span<const DecodeEventRow> Events(const DecodeTables& tables)
{
    return std::span<const DecodeEventRow>(tables.events.rows).first(static_cast<size_t>(tables.events.count));
}

// One frame being collected, entered into its list once closed.
template <typename Row>
class FrameCollector {
public:
    // Emptying the list here makes each build replace the earlier result instead of adding to it.
    explicit FrameCollector(DecodeList<Row, kFrameListRows>& list) : list_(list) { list_.count = 0; }

    bool Full() const { return static_cast<size_t>(list_.count) >= list_.rows.size(); }
    bool Open() const { return open_; }
    // Can be called with no frame open: what is written then goes to a scratch row that the next
    // Start or Close clears, so it never reaches the list.
    Row& Frame() { return frame_; }

    // Closes the open frame and opens `next`.
    void Start(Row next)
    {
        Close();
        frame_ = next;
        open_ = true;
    }
    void Close()
    {
        // With a full list the frame is discarded, but the state is still reset below.
        if (open_ && !Full())
            list_.rows[static_cast<size_t>(list_.count++)] = frame_;
        open_ = false;
        frame_ = Row{};
    }
    // The data bytes past the frame's room are dropped.
    void AddData(uint32_t value)
    {
        if (open_ && frame_.dataCount < kFrameDataBytes)
            frame_.data[frame_.dataCount++] = static_cast<uint8_t>(value);
    }

private:
    DecodeList<Row, kFrameListRows>& list_;
    Row frame_{};
    bool open_ = false;
};

}  // namespace

void BuildLinFrames(DecodeTables& tables)
{
    FrameCollector<LinFrameRow> frames(tables.lin);
    // The sync field comes before the identifier that opens its frame.
    uint8_t syncValue = 0;
    // Held until the next identifier takes them over, then cleared, so an identifier without its
    // own sync field gets 0 for both.
    uint8_t syncError = 0;
    for (const DecodeEventRow& row : Events(tables)) {
        // Once the list is full nothing more can be entered, so the remaining events are not read.
        if (frames.Full())
            break;
        switch (row.type) {
        case event::kSyncField:
        case event::kSyncError:
            // A sync event also ends a frame whose checksum never came; data after it is dropped
            // until an identifier opens the next frame.
            frames.Close();
            syncValue = static_cast<uint8_t>(row.value);
            syncError = row.type == event::kSyncError ? 1 : 0;
            break;
        case event::kIdentifier:
        case event::kFlaggedIdentifier: {
            LinFrameRow next{};
            next.identifier = static_cast<uint8_t>(row.value);
            next.start = row.start;
            next.syncValue = syncValue;
            next.syncError = syncError;
            frames.Start(next);
            syncValue = 0;
            syncError = 0;
            break;
        }
        case event::kData:
            frames.AddData(row.value);
            break;
        case event::kChecksum:
        case event::kChecksumError:
            if (frames.Open()) {
                frames.Frame().checksum = static_cast<uint8_t>(row.value);
                frames.Frame().checksumError = row.type == event::kChecksumError ? 1 : 0;
            }
            frames.Close();
            break;
        default:
            break;
        }
    }
    // Enters a last frame that was still open when the events ran out.
    frames.Close();
}

void BuildCanFrames(DecodeTables& tables)
{
    FrameCollector<CanFrameRow> frames(tables.can);
    for (const DecodeEventRow& row : Events(tables)) {
        if (frames.Full())
            break;
        switch (row.type) {
        case event::kErrorFrame:
        case event::kOverloadFrame:
        case event::kBitError: {
            CanFrameRow next{};
            // Relies on the error, overload and bit error event types being consecutive and in the
            // order of the frame kinds: kErrorFrame gives kError, the type after it kError + 1.
            next.kind = static_cast<uint8_t>(can_frame_kind::kError + (row.type - event::kErrorFrame));
            next.start = row.start;
            // Start first enters any data frame still open, then Close enters the error frame at
            // once. Data that follows has no open frame and is dropped until the next identifier.
            frames.Start(next);
            frames.Close();
            break;
        }
        case event::kExtendedId:
        case event::kIdentifier: {
            CanFrameRow next{};
            next.start = row.start;
            next.identifier = row.value;
            frames.Start(next);
            break;
        }
        case event::kLength:
            // Needs no Open test: without an open frame the value lands in the scratch row and is
            // cleared before the next frame begins.
            frames.Frame().lengthCode = static_cast<uint8_t>(row.value);
            break;
        case event::kData:
            frames.AddData(row.value);
            break;
        case event::kCrc:
            frames.Frame().crc = static_cast<uint16_t>(row.value);
            break;
        case event::kCanAcknowledge:
            frames.Frame().acknowledge = static_cast<uint8_t>(row.value);
            // The acknowledge ends the frame, so data after it is ignored until another identifier
            // arrives.
            frames.Close();
            break;
        default:
            break;
        }
    }
    frames.Close();
}

void PairI2cAcknowledges(DecodeTables& tables)
{
    const std::span<const DecodeEventRow> rows = Events(tables);
    auto& list = tables.i2c;
    list.count = 0;
    for (size_t i = 0; i < rows.size() && static_cast<size_t>(list.count) < list.rows.size(); ++i) {
        I2cByteRow& entry = list.rows[static_cast<size_t>(list.count++)];
        // An event gets its own row unless it is an acknowledge taken up by the row before it.
        // Address, acknowledge, data, data therefore make three rows, the last two with
        // kNoAcknowledge. An acknowledge in first place has nothing to join and gets a row itself.
        entry = I2cByteRow{rows[i].start, rows[i].value, kNoAcknowledge};
        // The bound is tested before looking ahead. The increment inside the index consumes the
        // acknowledge, and the loop's own increment then moves on to the next event.
        if (i + 1 < rows.size() && rows[i + 1].type == event::kAcknowledge)
            entry.acknowledge = static_cast<uint8_t>(rows[++i].value);
    }
}
