// orvandel-mapgen OUT.map: writes the project's own map, "Orvandel Crossing".

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/CrossingMap.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.map\n", argc > 0 ? argv[0] : "orvandel-mapgen");
    return 2;
  }
  const std::string path = argv[1];
  const std::string text = Tools::crossingMapText();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "orvandel-mapgen: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
