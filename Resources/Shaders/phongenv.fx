// Phong lighting with a sphere-mapped environment picture reflected on top.

varying vec2 ps_texCoord;
varying vec3 ps_normal;
varying vec3 ps_eyePosition;

#ifdef VERTEX_SHADER
uniform mat4 u_modelViewProjectionMatrix;
uniform mat4 u_modelViewMatrix;
uniform mat4 u_modelNormalMatrix;

attribute vec4 vs_position;
attribute vec2 vs_texCoord;
attribute vec3 vs_normal;

void main()
{
    ps_texCoord = vs_texCoord;
    ps_normal = (u_modelNormalMatrix * vec4(vs_normal, 0.0)).xyz;
    ps_eyePosition = (u_modelViewMatrix * vs_position).xyz;
    gl_Position = u_modelViewProjectionMatrix * vs_position;
}
#endif

#ifdef PIXEL_SHADER
uniform vec4 u_modelColour;
uniform vec3 u_lightPosition;
uniform vec4 u_lightDiffuse;
uniform sampler2D s_diffuseTexture;
uniform sampler2D s_envTexture;

void main()
{
    vec3 normal = normalize(ps_normal);
    vec3 light = normalize(u_lightPosition);
    vec3 view = normalize(-ps_eyePosition);
    float diffuse = max(dot(normal, light), 0.0);
    float specular = pow(max(dot(reflect(-light, normal), view), 0.0), 16.0);

    // Sphere map: the reflected view direction picks a point on the environment picture.
    vec3 reflected = reflect(-view, normal);
    float m = 2.0 * sqrt(reflected.x * reflected.x + reflected.y * reflected.y + (reflected.z + 1.0) * (reflected.z + 1.0));
    vec2 envCoord = reflected.xy / m + 0.5;

    vec4 surface = texture2D(s_diffuseTexture, ps_texCoord) * u_modelColour;
    vec3 environment = texture2D(s_envTexture, envCoord).rgb;
    vec3 lit = surface.rgb * (0.25 + 0.75 * diffuse * u_lightDiffuse.rgb) + u_lightDiffuse.rgb * specular * 0.3;
    gl_FragColor = vec4(mix(lit, environment, 0.25), surface.a);
}
#endif
