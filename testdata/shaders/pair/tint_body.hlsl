void main(inout OUTPUT output)
{
	export(float3, shade, output.color.rgb * 0.5);
}
