#pragma once

#include <string>
#include <vector>

// Corrupted variants of a terrain data file, for measuring what the loader refuses: the kinds
// of damage that a disk, an editor or another map's file bring, each applied to one place.
namespace tools {

struct DataFileVariant {
  std::string name;  // the kind of damage and where, e.g. "base 2: start flag flipped"
  std::string text;  // the whole file
};

// The variants of `text`, a data file that the current writer wrote, chosen by `seed`:
// changed and impossible counts; per record wrong regions, flipped flags, bad distances, moved
// or impossible points and sizes, swapped records, one-way reachability, wrong lists; a polygon
// padded with one-point holes or a repeated point, a region's outline with a spike; tile maps
// all null, transposed, shifted, with single cells changed; cut or padded text; and, for each
// of `otherFiles` (data files of other maps of the same size), that file whole under this
// map's name. Throws std::invalid_argument when `text` is not a data file of that layout.
std::vector<DataFileVariant> dataFileVariants(const std::string& text, const std::vector<std::string>& otherFiles,
                                              unsigned seed);

}  // namespace tools
