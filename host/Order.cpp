/*
 * Names orders by stringizing the list, so names[id_] follows the enum; id_ always indexes in
 * range.
 */
#include "Order.h"

#include <array>

namespace BWAPI {

const std::string& Order::getName() const {
  static const std::array<std::string, OrderIds::Count> names{
#define BWAPI_ORDER_NAME(name) #name,
      BWAPI_ORDER_LIST(BWAPI_ORDER_NAME)
#undef BWAPI_ORDER_NAME
  };
  return names[id_];
}

}  // namespace BWAPI
