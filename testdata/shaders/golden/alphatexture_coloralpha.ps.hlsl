// defines
#define PS 20
#define PS_2_0 true
#define VS 20
#define VS_2_0 true

// coloralpha1 parameters
float3 coloralpha1_color;
float coloralpha1_alpha;

// alphatexture0 textures
sampler alphatexture0_diffuse;


// -------- input structures --------
struct alphatexture0_INPUT
{
	float2 tc : TEXCOORD0;
};

struct INPUT
{
	alphatexture0_INPUT alphatexture0;
};

INPUT gInput;


// -------- output type --------
struct OUTPUT
{
	float4 color : COLOR0;
};


// -------- shader alphatexture0 --------
void alphatexture0_main(alphatexture0_INPUT input, inout OUTPUT output)
{
	output.color = tex2D(alphatexture0_diffuse, input.tc);
}


// -------- shader coloralpha1 --------
void coloralpha1_main(inout OUTPUT output)
{
	output.color.rgb *= coloralpha1_color;
	output.color.a *= coloralpha1_alpha;
}


// -------- entrypoint --------
OUTPUT main(const INPUT i)
{
	gInput = i;

	OUTPUT output = (OUTPUT)0;
	output.color.rgb = 1.000000;
	output.color.a = 1.000000;

	alphatexture0_main(gInput.alphatexture0, output);
	coloralpha1_main(output);

	return output;
}
