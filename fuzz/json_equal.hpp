#pragma once

// Equality of two JSON values for the fuzz harnesses: same types, same members in the same
// order (repeated names included), same elements, same strings byte for byte, same
// integers. Two floating-point numbers are equal when at most four representable doubles
// apart: the document reads numbers with RapidJSON's normal-precision conversion, which
// may land a unit or two in the last place away from the value that its writer's shortest
// text stands for (text such as 18493488146159106000.0 reads back as a neighbour of the
// double it was written from).

#include "lib/stoutkit/json_container/json_container.hpp"

#include <cmath>
#include <cstring>

namespace tarvik_fuzz {

inline bool close_doubles(double a, double b)
{
    if (a == b) {
        return true;
    }
    if (!std::isfinite(a) || !std::isfinite(b) || std::signbit(a) != std::signbit(b)) {
        return false;
    }
    double step = a;
    for (int i = 0; i < 4; ++i) {
        step = std::nextafter(step, b);
        if (step == b) {
            return true;
        }
    }
    return false;
}

inline bool same_json(const stoutkit::json_container::json_value& a,
                      const stoutkit::json_container::json_value& b)
{
    if (a.GetType() != b.GetType()) {
        return false;
    }
    if (a.IsNumber()) {
        if (a.IsDouble() != b.IsDouble()) {
            return false;
        }
        if (a.IsDouble()) {
            return close_doubles(a.GetDouble(), b.GetDouble());
        }
        if (a.IsInt64() != b.IsInt64()) {
            return false;
        }
        return a.IsInt64() ? a.GetInt64() == b.GetInt64() : a.GetUint64() == b.GetUint64();
    }
    if (a.IsString()) {
        return a.GetStringLength() == b.GetStringLength() &&
               std::memcmp(a.GetString(), b.GetString(), a.GetStringLength()) == 0;
    }
    if (a.IsArray()) {
        if (a.Size() != b.Size()) {
            return false;
        }
        for (rapidjson::SizeType i = 0; i < a.Size(); ++i) {
            if (!same_json(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    if (a.IsObject()) {
        if (a.MemberCount() != b.MemberCount()) {
            return false;
        }
        for (auto m = a.MemberBegin(), n = b.MemberBegin(); m != a.MemberEnd(); ++m, ++n) {
            if (!same_json(m->name, n->name) || !same_json(m->value, n->value)) {
                return false;
            }
        }
        return true;
    }
    return true;  // null, true, false: the type says it all
}

// Whether the value's compact JSON text, the form in which the tools send a document, reads
// back as the same value.
inline bool reads_back(const stoutkit::json_container::JsonContainer& value)
{
    return same_json(stoutkit::json_container::JsonContainer(value.toString()).getRaw(),
                     value.getRaw());
}

}  // namespace tarvik_fuzz
