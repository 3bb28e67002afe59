#pragma once
// The extents of the warm and of the cold anomaly apart, per threshold: the page's tables read
// them through the permit checks' own reckoning, so that the limit and the page agree.
#include "permit/side_extents.hpp"

namespace report {

using permit::Extent;
using permit::farthest_extent_month;
using permit::kPermitThreshold;
using permit::profile_extent;
using permit::side_extents;
using permit::SideExtents;

}  // namespace report
