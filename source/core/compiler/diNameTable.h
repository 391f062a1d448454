#pragma once
// One shared copy of each identifier text a compile meets.
//
// The same few names ("i", "s", a host object's name) come up in every routine of a unit; the
// generators take them from the source once each here and share the copy (an implicitly shared
// string) with every variable, stack value and instruction that names them, instead of cutting
// a new string out of the source at every occurrence. Names compare exactly: a name keeps the
// case it was written in.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class TdiNameTable {
public:
    QString Intern(QStringView text);
    void Clear();

private:
    void Grow();

    std::vector<QString> m_names;
    std::vector<std::uint32_t> m_hashes; // beside m_names
    std::vector<std::uint32_t> m_slots;  // name number + 1, 0 when empty; a power of two
};
