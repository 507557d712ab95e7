// defines
#define PS 20
#define PS_2_0 true
#define VS 11
#define VS_1_1 true


// -------- input structures --------
struct INPUT
{
};

INPUT gInput;


// -------- output type --------
struct OUTPUT
{
	float4 color : COLOR0;
};


// -------- shader tint0 --------
float3 tint0_export_shade;


void tint0_main(inout OUTPUT output)
{
	// metafunction: export(float3, shade, output.color.rgb * 0.5);
	tint0_export_shade = output.color.rgb * 0.5;
}


// -------- shader mixer1 --------
void mixer1_main(inout OUTPUT output)
{
	float3 sum = 0;
	// metafunction: import(shade, sum = shade, sum += shade);
	sum = tint0_export_shade;
	output.color.rgb = sum * 0.500000;
}


// -------- entrypoint --------
OUTPUT main(const INPUT i)
{
	gInput = i;

	OUTPUT output = (OUTPUT)0;
	output.color.rgb = 0.500000;
	output.color.a = 1.000000;

	tint0_main(output);
	mixer1_main(output);

	return output;
}
