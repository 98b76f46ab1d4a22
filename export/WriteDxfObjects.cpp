/*
 * Runs dxflib's OBJECTS writers into a string instead of the file and splits that text into code
 * and value pairs. It then maps each object a dictionary names to that dictionary's handle.
 * Finally it sends every pair back through the writer, adding a 330 group after any handle that
 * has a known owner and no owner of its own. The capture is closed before the replay starts.
 */
#include "export/WriteDxfObjects.h"

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "export/CBufferedDxfWriter.h"

namespace
{
using Group = std::pair<int, std::string>;

// The captured text as group code / value pairs (the codes are right-aligned numbers).
std::vector<Group> ParseGroups(const std::string& text)
{
    std::vector<Group> groups;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t codeEnd = text.find('\n', at);
        if (codeEnd == std::string::npos)
            break;
        const size_t valueEnd = text.find('\n', codeEnd + 1);
        if (valueEnd == std::string::npos)
            break;
        // atoi skips the spaces before a right-aligned code; a trailing code line without its
        // value line is dropped by the breaks above.
        const int code = std::atoi(text.c_str() + at);
        groups.emplace_back(code, text.substr(codeEnd + 1, valueEnd - codeEnd - 1));
        at = valueEnd + 1;
    }
    return groups;
}

bool IsDictionary(const std::string& type)
{
    return type == "DICTIONARY" || type == "ACDBDICTIONARYWDFLT";
}

// Owner of every object a dictionary names; the first dictionary is the root, owned by 0.
std::map<std::string, std::string> Owners(const std::vector<Group>& groups)
{
    std::map<std::string, std::string> owners;
    std::string type;
    std::string handle;
    bool first = true;
    for (const Group& g : groups)
    {
        if (g.first == 0)
        {
            type = g.second;
            handle.clear();
            continue;
        }
        if (g.first == 5)
        {
            handle = g.second;
            // first turns false at the first handle of any kind, so only a dictionary that is the
            // very first handled object becomes the root.
            if (first && IsDictionary(type))
                owners[handle] = "0";
            first = false;
            continue;
        }
        // 350 and 360 groups inside a dictionary name its entries; emplace keeps the first owner
        // when two dictionaries name the same handle.
        if ((g.first == 350 || g.first == 360) && IsDictionary(type) && !handle.empty())
            owners.emplace(g.second, handle);
    }
    return owners;
}
} // namespace

void WriteDxfObjects(DL_Dxf& dxf, CBufferedDxfWriter& dw)
{
    std::string captured;
    dw.BeginCapture(&captured);
    dxf.writeObjects(dw);
    dxf.writeObjectsEnd(dw);
    dw.EndCapture();

    const std::vector<Group> groups = ParseGroups(captured);
    const std::map<std::string, std::string> owners = Owners(groups);
    for (size_t i = 0; i < groups.size(); ++i)
    {
        dw.dxfString(groups[i].first, groups[i].second);
        // The owner belongs right after the handle; an object that names one keeps it.
        if (groups[i].first != 5)
            continue;
        const bool hasOwner = i + 1 < groups.size() && groups[i + 1].first == 330;
        const auto owner = owners.find(groups[i].second);
        if (!hasOwner && owner != owners.end())
            dw.dxfString(330, owner->second);
    }
}
