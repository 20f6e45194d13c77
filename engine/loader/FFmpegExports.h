// The exports the program calls, per library, as X-macro lists: exactly those.
// A library binds all of its list or none of it, so a name nothing calls could
// only stop a library from loading. Add a name here when program code starts
// calling it (a test fails for a name no program code calls); tests bind what
// only they call through tests/support/TestExports.h. The pointer's type comes
// from the library's own header.
#pragma once

// Each list is expanded with a different X: FFmpegApi.h declares one extern pointer per name, and
// FFmpegApi.cpp defines it as null, binds it with dlsym in the written order, and empties it
// again. Every name must be a function declared in the included library headers, because its
// pointer type is decltype(&::name). If the loaded library lacks any name, binding fails and the
// whole list is emptied, so a name added here but absent from the installed library stops the
// library from loading.
#define TESSARO_AVCODEC_EXPORTS(X) \
    X(avcodec_alloc_context3) \
    X(avcodec_free_context) \
    X(avcodec_open2) \
    X(avcodec_parameters_to_context) \
    X(avcodec_parameters_from_context) \
    X(avcodec_find_decoder) \
    X(avcodec_find_encoder) \
    X(avcodec_find_decoder_by_name) \
    X(avcodec_find_encoder_by_name) \
    X(avcodec_get_class) \
    X(avcodec_send_packet) \
    X(avcodec_receive_frame) \
    X(avcodec_send_frame) \
    X(avcodec_receive_packet) \
    X(avcodec_flush_buffers) \
    X(avcodec_string) \
    X(av_packet_alloc) \
    X(av_packet_free) \
    X(av_packet_unref) \
    X(av_packet_ref) \
    X(av_packet_rescale_ts) \
    X(av_codec_iterate) \
    X(av_codec_is_encoder) \
    X(avcodec_close) \
    X(av_bsf_get_by_name) \
    X(av_bsf_alloc) \
    X(av_bsf_free) \
    X(avcodec_parameters_copy) \
    X(avcodec_is_open) \
    X(av_packet_move_ref) \
    X(avcodec_decode_subtitle2) \
    X(avsubtitle_free) \
    X(av_bsf_init) \
    X(av_bsf_send_packet) \
    X(av_bsf_receive_packet) \
    X(avcodec_encode_subtitle) \
    X(av_packet_get_side_data) \
    X(av_new_packet)

// avdevice is loaded with the others; the program calls none of its functions.
#define TESSARO_AVDEVICE_EXPORTS(X)

// Each name is looked up in the avfilter library's handle only, so the buffer source and sink
// functions here must be exported by that library itself.
#define TESSARO_AVFILTER_EXPORTS(X) \
    X(avfilter_get_by_name) \
    X(avfilter_graph_alloc) \
    X(avfilter_graph_free) \
    X(avfilter_graph_create_filter) \
    X(avfilter_graph_parse_ptr) \
    X(avfilter_graph_config) \
    X(avfilter_inout_alloc) \
    X(avfilter_inout_free) \
    X(avfilter_link) \
    X(av_buffersrc_add_frame_flags) \
    X(av_buffersink_get_frame) \
    X(av_buffersink_get_time_base) \
    X(av_buffersink_get_w) \
    X(av_buffersink_get_h) \
    X(av_buffersink_get_format) \
    X(avfilter_graph_alloc_filter) \
    X(avfilter_init_str)

// The engine's own I/O depends on avio_alloc_context, avio_context_free and avio_flush from this
// list; RegisterUnicodeProtocol asserts the first two are bound. ff::AvioTell is built on
// avio_seek.
#define TESSARO_AVFORMAT_EXPORTS(X) \
    X(avformat_alloc_context) \
    X(avformat_free_context) \
    X(avformat_open_input) \
    X(avformat_close_input) \
    X(avformat_find_stream_info) \
    X(avformat_new_stream) \
    X(avformat_write_header) \
    X(avformat_seek_file) \
    X(avformat_get_class) \
    X(av_find_input_format) \
    X(av_guess_format) \
    X(av_read_frame) \
    X(av_seek_frame) \
    X(av_read_pause) \
    X(av_read_play) \
    X(av_interleaved_write_frame) \
    X(av_write_trailer) \
    X(av_dump_format) \
    X(av_find_best_stream) \
    X(av_probe_input_buffer2) \
    X(avio_find_protocol_name) \
    X(avio_alloc_context) \
    X(avio_context_free) \
    X(avio_closep) \
    X(avio_size) \
    X(avio_seek) \
    X(avio_flush) \
    X(av_demuxer_iterate) \
    X(av_muxer_iterate) \
    X(av_guess_codec) \
    X(av_filename_number_test) \
    X(av_codec_get_id) \
    X(av_guess_frame_rate) \
    X(av_codec_get_tag2) \
    X(av_pkt_dump_log2) \
    X(av_sdp_create) \
    X(av_stream_get_side_data)

// ErrorText calls av_strerror through this list and falls back to plain text while it is empty.
// The engine's I/O buffers come from av_malloc, which UnicodeIOReady also checks.
#define TESSARO_AVUTIL_EXPORTS(X) \
    X(av_log) \
    X(av_log_set_callback) \
    X(av_log_set_level) \
    X(av_strerror) \
    X(av_malloc) \
    X(av_mallocz) \
    X(av_free) \
    X(av_freep) \
    X(av_strdup) \
    X(av_dict_get) \
    X(av_dict_set) \
    X(av_dict_copy) \
    X(av_dict_free) \
    X(av_dict_count) \
    X(av_display_rotation_get) \
    X(av_opt_find) \
    X(av_opt_set) \
    X(av_opt_get) \
    X(av_opt_set_int) \
    X(av_frame_alloc) \
    X(av_frame_free) \
    X(av_frame_unref) \
    X(av_frame_ref) \
    X(av_frame_get_buffer) \
    X(av_buffer_pool_init) \
    X(av_buffer_pool_get) \
    X(av_buffer_pool_uninit) \
    X(av_frame_make_writable) \
    X(av_image_get_buffer_size) \
    X(av_image_fill_arrays) \
    X(av_image_copy) \
    X(av_get_pix_fmt) \
    X(av_get_pix_fmt_name) \
    X(av_pix_fmt_desc_get) \
    X(av_get_sample_fmt) \
    X(av_get_sample_fmt_name) \
    X(av_samples_alloc) \
    X(av_samples_set_silence) \
    X(av_channel_layout_default) \
    X(av_channel_layout_copy) \
    X(av_channel_layout_uninit) \
    X(av_rescale_q) \
    X(av_rescale) \
    X(av_compare_ts) \
    X(av_d2q) \
    X(av_reduce) \
    X(av_gettime) \
    X(av_parse_video_size) \
    X(av_parse_video_rate) \
    X(av_parse_time) \
    X(av_audio_fifo_alloc) \
    X(av_audio_fifo_free) \
    X(av_audio_fifo_write) \
    X(av_audio_fifo_read) \
    X(av_audio_fifo_size) \
    X(av_gcd) \
    X(av_get_pix_fmt_string) \
    X(av_get_sample_fmt_string) \
    X(av_find_nearest_q_idx) \
    X(av_opt_get_int) \
    X(av_frame_move_ref) \
    X(av_opt_set_bin) \
    X(av_channel_layout_compare) \
    X(av_frame_is_writable) \
    X(av_frame_copy) \
    X(av_frame_copy_props) \
    X(av_frame_clone) \
    X(av_opt_set_double) \
    X(av_samples_copy) \
    X(av_realloc_array) \
    X(av_get_picture_type_char) \
    X(av_max_alloc)

// Bound under libSwscale; as with every list, one name the loaded library lacks empties all of
// these pointers.
#define TESSARO_SWSCALE_EXPORTS(X) \
    X(sws_getContext) \
    X(sws_getCachedContext) \
    X(sws_freeContext) \
    X(sws_scale) \
    X(sws_get_class) \
    X(sws_alloc_context) \
    X(sws_init_context) \
    X(sws_scale_frame) \
    X(sws_setColorspaceDetails) \
    X(sws_getCoefficients)

// Bound under libSwresample, so these names must be exported by the resample library's handle
// itself.
#define TESSARO_SWRESAMPLE_EXPORTS(X) \
    X(swr_alloc_set_opts2) \
    X(swr_init) \
    X(swr_free) \
    X(swr_convert) \
    X(swr_set_compensation) \
    X(swr_get_out_samples)

// The C run-time: file functions for two-pass logs and statistics.
#define TESSARO_LIBC_EXPORTS(X) \
    X(fopen) \
    X(fclose) \
    X(fread) \
    X(fprintf) \
    X(fseek) \
    X(ftell)

// Bound under libSDL2 from the SDL2 handle; like the other lists, it must name exactly what
// program code calls, since any name the library lacks stops SDL2 from binding.
#define TESSARO_SDL2_EXPORTS(X) \
    X(SDL_Init) \
    X(SDL_GetError) \
    X(SDL_SetHint) \
    X(SDL_GetCurrentAudioDriver) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_CreateWindow) \
    X(SDL_CreateWindowFrom) \
    X(SDL_DestroyWindow) \
    X(SDL_SetWindowSize) \
    X(SDL_GetWindowSize) \
    X(SDL_CreateRenderer) \
    X(SDL_DestroyRenderer) \
    X(SDL_CreateTexture) \
    X(SDL_DestroyTexture) \
    X(SDL_UpdateYUVTexture) \
    X(SDL_SetRenderDrawColor) \
    X(SDL_RenderClear) \
    X(SDL_RenderCopy) \
    X(SDL_RenderPresent) \
    X(SDL_RenderFillRect) \
    X(SDL_RegisterEvents) \
    X(SDL_PushEvent) \
    X(SDL_EventState) \
    X(SDL_OpenAudioDevice) \
    X(SDL_CloseAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_MixAudioFormat) \
    X(SDL_InitSubSystem) \
    X(SDL_QuitSubSystem) \
    X(SDL_RWFromFile) \
    X(SDL_LoadWAV_RW) \
    X(SDL_FreeWAV) \
    X(SDL_QueueAudio) \
    X(SDL_GetQueuedAudioSize) \
    X(SDL_TLSCleanup) \
    X(SDL_PumpEvents) \
    X(SDL_FilterEvents) \
    X(SDL_GetWindowID) \
    X(SDL_FlushEvents) \
    X(SDL_RenderCopyEx) \
    X(SDL_GetRendererInfo) \
    X(SDL_UpdateTexture)
