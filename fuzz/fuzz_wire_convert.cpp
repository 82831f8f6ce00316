// The wire conversion of the contract types from any message: the first byte
// picks the message, the rest is its serialised form. A message the readers
// accept is written back, and that reads back to the same message.

#include "FuzzInput.h"

#include "platform/Exceptions.h"
#include "rpc/WireConvert.h"

#include <google/protobuf/stubs/logging.h>

namespace {

template <typename Message, typename Roundtrip>
void check(const uint8_t *data, size_t size, Roundtrip roundtrip)
{
    Message in;
    if (!in.ParseFromArray(data, int(size)))
        return;
    Message out;
    try {
        roundtrip(in, out);
    } catch (const EConvertError &) {
        return;
    }
    Message again;
    try {
        roundtrip(out, again);
    } catch (const EConvertError &e) {
        fuzz::fail("a written message is refused:", e.message());
    }
    if (again.SerializeAsString() != out.SerializeAsString())
        fuzz::fail("a written message reads back to another one");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Messages with text that is not UTF-8 are refused by the parser; its
    // log line for each would bury the fuzzer's own output.
    google::protobuf::SetLogHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 5;
    ++data;
    --size;
    namespace rpc = zelta::rpc;
    switch (kind) {
    case 0:
        check<rpc::Values>(data, size, [](const rpc::Values &in, rpc::Values &out) {
            WireConvert::writeValues(WireConvert::readValues(in), out);
        });
        break;
    case 1:
        check<rpc::Packet>(data, size, [](const rpc::Packet &in, rpc::Packet &out) {
            WireConvert::writePacket(WireConvert::readPacket(in), out);
        });
        break;
    case 2:
        check<rpc::Delta>(data, size, [](const rpc::Delta &in, rpc::Delta &out) {
            WireConvert::writeDelta(WireConvert::readDelta(in), out);
        });
        break;
    case 3:
        check<rpc::GetRecordsRequest>(data, size, [](const rpc::GetRecordsRequest &in, rpc::GetRecordsRequest &out) {
            const ParamList params = WireConvert::readParams(in.params(), in.param_values());
            WireConvert::writeParams(params, *out.mutable_params(), *out.mutable_param_values());
        });
        break;
    default:
        check<rpc::ApplyUpdatesReply>(data, size, [](const rpc::ApplyUpdatesReply &in, rpc::ApplyUpdatesReply &out) {
            WireConvert::writeErrors(WireConvert::readErrors(in.errors()), *out.mutable_errors());
        });
        break;
    }
    return 0;
}
