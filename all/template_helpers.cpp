/*
 * Fills a path pointer with direction 1, taking the indexes unchecked.
 */
#include "all/template_helpers.h"

NavPath np(int pi, int spi, int ni) {
  NavPath p;
  p.dir = 1;
  p.pi = pi;
  p.spi = spi;
  p.ni = ni;
  return p;
}
