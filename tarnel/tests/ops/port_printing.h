/*
 * Gives GoogleTest readable text for port atoms, port types and port constants. The functions
 * share the namespace of their argument types, so argument-dependent lookup finds them when an
 * assertion fails. A port that holds an atom is handed on to the atom overload.
 */
#pragma once
// Readable failure output for port types and constants in the operator tests.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/data_type/timing.h"
#include "tarnel/src/ops/port_type.h"

#include <ostream>
#include <string>

namespace tarnel::ops
{

inline void PrintTo(const AtomType& atom, std::ostream* out)
{
    *out << "{" << data_type::debug_text(atom.element) << ", ";
    if (atom.width)
        *out << *atom.width << " lanes";
    else
        *out << "scalar";
    *out << ", " << data_type::debug_text(atom.timing) << "}";
}

inline void PrintTo(const PortType& port, std::ostream* out)
{
    if (const AtomType* atom = port.as_atom())
    {
        PrintTo(*atom, out);
        return;
    }
    *out << "Structured[";
    // A port that is no atom is taken as structured, so the pointer is dereferenced unchecked. A
    // field of width 2 gets "<2>" after its element.
    for (const FieldType& field : *port.as_structured())
        *out << " " << data_type::debug_text(field.element)
             << (field.width ? "<" + std::to_string(*field.width) + ">" : "");
    *out << " ]";
}

inline void PrintTo(const PortConstant& constant, std::ostream* out)
{
    *out << data_type::debug_text(constant.value) << (constant.nan_sensitive ? " nan_sensitive" : "")
         << (constant.signed_zero_sensitive ? " signed_zero_sensitive" : "");
}

} // namespace tarnel::ops
