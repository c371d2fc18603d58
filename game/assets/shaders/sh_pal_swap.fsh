#version 330 core
// Palette swap. The palette image has one colour per row and one palette per column; column 0
// holds the colours as drawn. A drawn pixel whose colour is row j of column 0 comes out as row
// j of column u_paletteId; other colours are drawn unchanged, and alpha is always kept.
// u_Uvs: the palette's first texel centre (left + texel/2, top + texel/2), then its right and
// bottom edge; u_pixelSize: one texel of the palette's page. The centres are sampled exactly,
// so the page's linear filtering does not blend neighbouring rows.
// This form searches the palette in the pixel stage alone and goes with sh_plain.vsh. The game
// draws with sh_pal_swap.vsh and sh_pal_swap_rows.fsh, which read the rows once a vertex and
// draw the same pixels.
layout(std140) uniform PSConstants { vec2 u_pixelSize; vec4 u_Uvs; float u_paletteId; };
uniform sampler2D qb_BaseTexture;
uniform sampler2D u_palTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main()
{
    vec4 drawn = texture(qb_BaseTexture, v_uv);
    vec3 colour = drawn.rgb;
    if (drawn.a > 0.0) {
        for (int j = 0; j < 1024; ++j) {
            float y = u_Uvs.y + float(j) * u_pixelSize.y;
            if (y > u_Uvs.w) break;
            vec3 key = texture(u_palTexture, vec2(u_Uvs.x, y)).rgb;
            // Within 1.5 of 255 per channel: 8-bit pages round what they store.
            if (all(lessThan(abs(key - drawn.rgb), vec3(1.5 / 255.0)))) {
                colour = texture(u_palTexture, vec2(u_Uvs.x + u_paletteId * u_pixelSize.x, y)).rgb;
                break;
            }
        }
    }
    o_colour = vec4(colour, drawn.a) * v_colour;
}
