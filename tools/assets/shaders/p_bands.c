// Colour bands across the text's height: c1 above p1, c2 between p1 and p2, c3 below p2,
// fractions of the canvas height less `margin` reference units (times c_ss) on each side.
uniform float p1;
uniform float p2;
uniform float margin;
uniform vec4 c1;
uniform vec4 c2;
uniform vec4 c3;
uniform float c_ss;
uniform vec2 c_size;

vec4 effect(vec4 color, Image tex, vec2 texture_coords, vec2 screen_coords) {
  vec4 c = Texel(tex, texture_coords);
  float h = max(c_size.y, 1.0);
  float m = margin * max(c_ss, 0.0001) / h;
  float t = clamp((texture_coords.y - m) / max(1.0 - 2.0 * m, 0.0001), 0.0, 1.0);
  vec4 band = t < p1 ? c1 : (t < p2 ? c2 : c3);
  return vec4(band.rgb, band.a * c.a) * vec4(1.0, 1.0, 1.0, color.a);
}
