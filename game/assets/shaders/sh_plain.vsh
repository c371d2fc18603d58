#version 330 core
// The drawing transform of every game shader: position by the world-view-projection matrix,
// colour and texture coordinate handed on.
layout(std140) uniform VSConstants { mat4 qb_Matrices[5]; };
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec4 in_Colour;
layout(location = 2) in vec2 in_TextureCoord;
out vec4 v_colour;
out vec2 v_uv;
void main()
{
    gl_Position = qb_Matrices[4] * vec4(in_Position, 1.0);
    v_colour = in_Colour;
    v_uv = in_TextureCoord;
}
