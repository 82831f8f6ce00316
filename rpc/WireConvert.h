#pragma once
// The contract types on the wire: variants, data packets, parameters, deltas
// and reconcile errors to and from their protocol messages. Every variant type
// comes back exactly (nulls, 16/32/64-bit integers, doubles to the bit,
// date-times to the millisecond, texts, bytes, nested arrays).
//
// The readers check what they read: a message that does not describe a valid
// value (an unknown type byte, payloads that do not add up, a 16-bit integer
// out of range, rows of the wrong width) raises EConvertError, so the server
// never acts on a half-understood request.

#include "data/AppServer.h"

#include "appserver.pb.h"

namespace WireConvert {

void writeValues(const Variant *values, std::size_t count, zelta::rpc::Values &out);
inline void writeValues(const VariantArray &values, zelta::rpc::Values &out)
{
    writeValues(values.data(), values.size(), out);
}
VariantArray readValues(const zelta::rpc::Values &in);

void writeFields(const std::vector<FieldDef> &fields,
                 google::protobuf::RepeatedPtrField<zelta::rpc::Field> &out);
std::vector<FieldDef> readFields(const google::protobuf::RepeatedPtrField<zelta::rpc::Field> &in);

void writePacket(const DataPacket &packet, zelta::rpc::Packet &out);
DataPacket readPacket(const zelta::rpc::Packet &in);

void writeParams(const ParamList &params, google::protobuf::RepeatedPtrField<zelta::rpc::Param> &names,
                 zelta::rpc::Values &values);
ParamList readParams(const google::protobuf::RepeatedPtrField<zelta::rpc::Param> &names,
                     const zelta::rpc::Values &values);

void writeDelta(const Delta &delta, zelta::rpc::Delta &out);
Delta readDelta(const zelta::rpc::Delta &in);

void writeErrors(const ReconcileErrors &errors,
                 google::protobuf::RepeatedPtrField<zelta::rpc::ReconcileError> &out);
ReconcileErrors readErrors(const google::protobuf::RepeatedPtrField<zelta::rpc::ReconcileError> &in);

} // namespace WireConvert
