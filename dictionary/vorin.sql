-- Object dictionary of the RX8 servo drive: source of vorin.dat3.
-- Column order and conventions: see schema.sql.
--   Index, SubIndex, Type, Attribute, ObjectNameCh, ObjectName, Modbus, Formula, CommentCh, Comment

------------------------------------------------------------------------------------------------
-- CiA 301 communication objects
------------------------------------------------------------------------------------------------
INSERT INTO od VALUES
('1000','00','U32','RO','设备类型','Device Type','N','@HEX',
 '设备行规与类型：0x00020192 表示 CiA 402 伺服驱动器。',
 'Device profile and type: 0x00020192 = CiA 402 servo drive.'),
('1001','00','U8','RO','错误寄存器','Error Register','N','@HEX',
 '位0 通用错误，位1 电流，位2 电压，位3 温度，位4 通讯，位7 厂商自定义。',
 'Bit 0 generic error, bit 1 current, bit 2 voltage, bit 3 temperature, bit 4 communication, bit 7 manufacturer specific.'),
('1003','00','U8','RW','错误历史条目数','Number of Errors','N','@DEC',
 '错误历史中的条目数；写 0 清除错误历史。',
 'Number of entries in the error history; write 0 to clear it.'),
('1005','00','U32','RW','同步报文COB-ID','COB-ID SYNC','N','@HEX',
 '同步报文的 COB-ID，默认 0x80。',
 'COB-ID of the SYNC message, default 0x80.'),
('1008','00','VS','RO','设备名称','Manufacturer Device Name','N','@STR',
 '驱动器型号名称。',
 'Model name of the drive.'),
('1009','00','VS','RO','硬件版本','Manufacturer Hardware Version','N','@STR',
 '驱动器硬件版本。',
 'Hardware version of the drive.'),
('100A','00','VS','RO','软件版本','Manufacturer Software Version','N','@STR',
 '驱动器固件版本。含 RX1Y8 的版本自动使用 RX1Y8 对象字典。',
 'Firmware version of the drive. A version naming RX1Y8 selects the RX1Y8 dictionary.'),
('100C','00','U16','RW','保护时间','Guard Time','N','@MS',
 '节点保护时间，单位 ms；0 表示不使用节点保护。',
 'Node guarding time in ms; 0 disables node guarding.'),
('100D','00','U8','RW','寿命因子','Life Time Factor','N','@DEC',
 '节点保护寿命因子：寿命时间 = 保护时间 x 寿命因子。',
 'Node guarding life time factor: life time = guard time x factor.'),
('1010','00','U8','RO','参数保存条目数','Store Parameters Entries','N','@DEC','',''),
('1010','01','U32','RW','保存所有参数','Save All Parameters','N','@ASCII',
 '写入 "save"(0x65766173) 将所有参数保存到 EEPROM。',
 'Write "save" (0x65766173) to store all parameters in EEPROM.'),
('1011','00','U8','RO','恢复默认参数条目数','Restore Default Parameters Entries','N','@DEC','',''),
('1011','01','U32','RW','恢复所有默认参数','Restore All Default Parameters','N','@ASCII',
 '写入 "load"(0x64616F6C) 恢复所有参数的出厂值，重启后生效。',
 'Write "load" (0x64616F6C) to restore the factory values of all parameters; takes effect after a reboot.'),
('1014','00','U32','RW','紧急报文COB-ID','COB-ID EMCY','N','@HEX',
 '紧急报文的 COB-ID，默认 0x80 + 节点号。',
 'COB-ID of the emergency message, default 0x80 + node ID.'),
('1017','00','U16','RW','生产者心跳时间','Producer Heartbeat Time','N','@MS',
 '心跳报文周期，单位 ms；0 表示关闭心跳。',
 'Heartbeat period in ms; 0 disables the heartbeat.'),
('1018','00','U8','RO','标识对象条目数','Identity Object Entries','N','@DEC','',''),
('1018','01','U32','RO','厂商ID','Vendor ID','N','@HEX','',''),
('1018','02','U32','RO','产品代码','Product Code','N','@HEX','',''),
('1018','03','U32','RO','修订号','Revision Number','N','@HEX','',''),
('1018','04','U32','RO','序列号','Serial Number','N','@DEC','',''),
('1200','00','U8','RO','服务器SDO参数条目数','Server SDO Parameter Entries','N','@DEC','',''),
('1200','01','U32','RO','SDO接收COB-ID','COB-ID Client to Server','N','@HEX',
 '主站发往驱动器的 SDO 报文 COB-ID：0x600 + 节点号。',
 'COB-ID of SDO requests to the drive: 0x600 + node ID.'),
('1200','02','U32','RO','SDO发送COB-ID','COB-ID Server to Client','N','@HEX',
 '驱动器发往主站的 SDO 报文 COB-ID：0x580 + 节点号。',
 'COB-ID of SDO replies from the drive: 0x580 + node ID.'),
('1F51','00','U8','RO','程序控制条目数','Program Control Entries','N','@DEC','',''),
('1F51','01','U8','RW','程序控制','Program Control','N','@DEC',
 '0 停止程序(进入引导程序)，1 启动程序，3 清除程序存储区。',
 '0 stop the program (enter the bootloader), 1 start the program, 3 clear the program memory.'),
('1F56','00','U8','RO','程序标识条目数','Program Software Identification Entries','N','@DEC','',''),
('1F56','01','U32','RO','程序软件标识','Program Software Identification','N','@HEX',
 '驱动器中固件的 CRC。',
 'CRC of the firmware in the drive.');

-- 1003h: error history, subindex 1 is the latest error
WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 8)
INSERT INTO od
SELECT '1003', printf('%02X', n), 'U32', 'RO', printf('错误历史%d', n), printf('Standard Error Field %d', n), 'N', '@HEX',
       '低 16 位为错误代码，高 16 位为附加信息。子索引 1 为最近一次错误。',
       'Bits 0-15 error code, bits 16-31 additional information. Subindex 1 is the latest error.'
FROM k;

-- 1400h-1407h RPDO communication, 1800h-1807h TPDO communication
WITH RECURSIVE p(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM p WHERE n < 8)
INSERT INTO od
SELECT printf('14%02X', n - 1), '00', 'U8', 'RO', printf('接收PDO%d通讯参数条目数', n), printf('RPDO%d Communication Entries', n), 'N', '@DEC', '', '' FROM p
UNION ALL
SELECT printf('14%02X', n - 1), '01', 'U32', 'RW', printf('接收PDO%d COB-ID', n), printf('RPDO%d COB-ID', n), 'N', '@HEX',
       '位 31 置 1 时 PDO 无效；位 0-10 为 COB-ID。', 'Bit 31 set: the PDO is not valid; bits 0-10 hold the COB-ID.' FROM p
UNION ALL
SELECT printf('14%02X', n - 1), '02', 'U8', 'RW', printf('接收PDO%d传输类型', n), printf('RPDO%d Transmission Type', n), 'N', '@DEC',
       '0-240 同步；254、255 异步。', '0-240 synchronous; 254 and 255 asynchronous.' FROM p
UNION ALL
SELECT printf('18%02X', n - 1), '00', 'U8', 'RO', printf('发送PDO%d通讯参数条目数', n), printf('TPDO%d Communication Entries', n), 'N', '@DEC', '', '' FROM p
UNION ALL
SELECT printf('18%02X', n - 1), '01', 'U32', 'RW', printf('发送PDO%d COB-ID', n), printf('TPDO%d COB-ID', n), 'N', '@HEX',
       '位 31 置 1 时 PDO 无效；位 0-10 为 COB-ID。', 'Bit 31 set: the PDO is not valid; bits 0-10 hold the COB-ID.' FROM p
UNION ALL
SELECT printf('18%02X', n - 1), '02', 'U8', 'RW', printf('发送PDO%d传输类型', n), printf('TPDO%d Transmission Type', n), 'N', '@DEC',
       '0 非循环同步，1-240 每 n 个同步发送，254、255 事件触发。', '0 acyclic synchronous, 1-240 every n-th SYNC, 254 and 255 event driven.' FROM p
UNION ALL
SELECT printf('18%02X', n - 1), '03', 'U16', 'RW', printf('发送PDO%d禁止时间', n), printf('TPDO%d Inhibit Time', n), 'N', '@MS10',
       '两次发送之间的最短间隔，单位 0.1 ms。', 'Shortest time between two transmissions, in 0.1 ms.' FROM p
UNION ALL
SELECT printf('18%02X', n - 1), '05', 'U16', 'RW', printf('发送PDO%d事件定时器', n), printf('TPDO%d Event Timer', n), 'N', '@MS',
       '事件触发时的周期发送时间，单位 ms；0 表示关闭。', 'Cyclic transmission period of an event-driven PDO in ms; 0 = off.' FROM p;

-- 1600h-1607h RPDO mapping, 1A00h-1A07h TPDO mapping
WITH RECURSIVE p(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM p WHERE n < 8),
               s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < 8)
INSERT INTO od
SELECT printf('16%02X', n - 1), '00', 'U8', 'RW', printf('接收PDO%d映射对象数', n), printf('RPDO%d Number of Mapped Objects', n), 'N', '@DEC',
       '0 关闭映射；修改映射前先写 0。', '0 disables the mapping; write 0 before changing the mapped objects.' FROM p
UNION ALL
SELECT printf('16%02X', n - 1), printf('%02X', k), 'U32', 'RW', printf('接收PDO%d映射对象%d', n, k), printf('RPDO%d Mapped Object %d', n, k), 'N', '@HEX',
       '映射对象 IIIISSLL：索引、子索引、位长度。', 'Mapped object IIIISSLL: index, subindex and bit length.' FROM p, s
UNION ALL
SELECT printf('1A%02X', n - 1), '00', 'U8', 'RW', printf('发送PDO%d映射对象数', n), printf('TPDO%d Number of Mapped Objects', n), 'N', '@DEC',
       '0 关闭映射；修改映射前先写 0。', '0 disables the mapping; write 0 before changing the mapped objects.' FROM p
UNION ALL
SELECT printf('1A%02X', n - 1), printf('%02X', k), 'U32', 'RW', printf('发送PDO%d映射对象%d', n, k), printf('TPDO%d Mapped Object %d', n, k), 'N', '@HEX',
       '映射对象 IIIISSLL：索引、子索引、位长度。', 'Mapped object IIIISSLL: index, subindex and bit length.' FROM p, s;

------------------------------------------------------------------------------------------------
-- Manufacturer objects: digital I/O (2010h), analog inputs (2020h), DIN modes (2030h, 2031h),
-- auto tuning (2040h), auto reverse (2050h)
------------------------------------------------------------------------------------------------
INSERT INTO od VALUES
('2010','00','U8','RO','数字IO条目数','Digital IO Entries','N','@DEC','',''),
('2010','01','U16','RW','DI极性','DI Polarity','N','@HEX',
 '位 N-1 对应 DIN N；置 1 时该输入取反。',
 'Bit N-1 belongs to DIN N; a set bit inverts the input.'),
('2010','02','U16','RW','DI仿真','DI Simulation','N','@HEX',
 '位 N-1 置 1 时 DIN N 由软件仿真为有效。',
 'A set bit N-1 simulates DIN N as active.'),
('2010','0A','U16','RO','DI实际状态','DI Real State','N','@HEX',
 '输入端子的物理状态，位 N-1 对应 DIN N。',
 'Physical state of the input terminals; bit N-1 belongs to DIN N.'),
('2010','0B','U16','RO','DI内部状态','DI Internal State','N','@HEX',
 '经过极性和仿真处理后的有效输入状态。',
 'Effective input state after polarity and simulation.'),
('2010','0C','U16','RW','DI滤波时间','DI Filter Time','N','@MS10',
 '数字输入滤波时间，单位 0.1 ms。',
 'Digital input filter time in 0.1 ms.'),
('2010','0D','U16','RW','DO极性','DO Polarity','N','@HEX',
 '位 N-1 对应 OUT N；置 1 时该输出取反。',
 'Bit N-1 belongs to OUT N; a set bit inverts the output.'),
('2010','0E','U16','RW','DO仿真','DO Simulation','N','@HEX',
 '位 N-1 置 1 时 OUT N 由软件强制为有效。',
 'A set bit N-1 forces OUT N active.'),
('2010','14','U16','RO','DO实际状态','DO Real State','N','@HEX',
 '输出端子的物理状态，位 N-1 对应 OUT N。',
 'Physical state of the output terminals; bit N-1 belongs to OUT N.');

WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < 7),
               o(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM o WHERE n < 5)
INSERT INTO od
SELECT '2010', printf('%02X', 2 + n), 'U16', 'RW', printf('DIN%d功能', n), printf('DIN%d Function', n), 'N', '@HEX',
       '输入功能代码：0 无功能；0x0001-0x4FFF 为普通功能位之和；0x8000-0xFFFF 为组功能(位 12-15 组号，位 0-11 组内功能位)。',
       'Input function code: 0 none; 0x0001-0x4FFF a sum of plain function bits; 0x8000-0xFFFF a group code (bits 12-15 group, bits 0-11 functions of that group).'
FROM i
UNION ALL
SELECT '2010', printf('%02X', 14 + n), 'U16', 'RW', printf('OUT%d功能', n), printf('OUT%d Function', n), 'N', '@HEX',
       '输出功能代码：0 无功能；0x0001-0x4FFF 为普通功能位之和；0x8000-0xFFFF 为组功能(位 12-15 组号，位 0-11 组内功能位)。',
       'Output function code: 0 none; 0x0001-0x4FFF a sum of plain function bits; 0x8000-0xFFFF a group code (bits 12-15 group, bits 0-11 functions of that group).'
FROM o;

INSERT INTO od VALUES
('2020','00','U8','RO','模拟输入条目数','Analog Input Entries','N','@DEC','',''),
('2020','01','I16','ROM','AIN1电压','AIN1 Voltage','N','[DEC V](N)/1000\n[V DEC](N)*1000\n[mV]\n[DEC]',
 '模拟输入 1 的电压，原始单位 mV。',
 'Voltage of analog input 1, raw unit mV.'),
('2020','02','I16','RW','AIN1零偏','AIN1 Offset','N','[mV]\n[DEC]',
 '模拟输入 1 的零点偏移，单位 mV。',
 'Zero offset of analog input 1 in mV.'),
('2020','03','U16','RW','AIN1死区','AIN1 Dead Band','N','[mV]\n[DEC]',
 '绝对值小于死区的输入电压视为 0。',
 'Input voltages smaller than the dead band count as 0.'),
('2020','04','U16','RW','AIN1滤波时间','AIN1 Filter Time','N','@MS10',
 '模拟输入 1 的滤波时间，单位 0.1 ms。',
 'Filter time of analog input 1 in 0.1 ms.'),
('2020','05','I32','RW','模拟速度增益','Analog Velocity Gain','N','[DEC rpm/V](N)/10\n[rpm/V DEC](N)*10\n[DEC]',
 '每伏模拟输入对应的速度指令，单位 0.1 rpm/V。',
 'Speed command per volt of analog input, in 0.1 rpm/V.'),
('2020','06','I16','RW','模拟转矩增益','Analog Torque Gain','N','[DEC %/V](N)/10\n[%/V DEC](N)*10\n[DEC]',
 '每伏模拟输入对应的转矩指令，单位 0.1 %/V。',
 'Torque command per volt of analog input, in 0.1 %/V.'),
('2020','07','I16','ROM','AIN2电压','AIN2 Voltage','N','[DEC V](N)/1000\n[V DEC](N)*1000\n[mV]\n[DEC]',
 '模拟输入 2 的电压，原始单位 mV。',
 'Voltage of analog input 2, raw unit mV.'),
('2030','00','U8','RO','DIN位置条目数','DIN Position Entries','N','@DEC','',''),
('2030','09','U32','RW','DIN位置模式速度','DIN Position Velocity','N','@VEL',
 'DIN 位置模式的运行速度。',
 'Travel speed of the DIN position mode.'),
('2031','00','U8','RO','DIN速度条目数','DIN Velocity Entries','N','@DEC','',''),
('2040','00','U8','RO','自整定条目数','Auto Tuning Entries','N','@DEC','',''),
('2040','01','U8','RW','自整定模式','Auto Tuning Mode','N','@DEC',
 '0 关闭，1 标准，2 定位，3 仅辨识惯量。',
 '0 off, 1 standard, 2 positioning, 3 inertia identification only.'),
('2040','02','U16','RW','负载惯量比','Load Inertia Ratio','N','@PERMILLE',
 '负载惯量与电机惯量之比，单位 0.1 %。',
 'Load inertia over motor inertia, in 0.1 %.'),
('2040','03','U8','RW','刚性等级','Stiffness Level','N','@DEC',
 '1-31，数值越大响应越快。',
 '1-31; a higher level gives a faster response.'),
('2040','04','I32','RW','自整定行程','Auto Tuning Travel','N','@POS',
 '自整定时电机往复运动的距离。',
 'Distance the motor travels back and forth while tuning.'),
('2040','05','U16','RO','自整定状态','Auto Tuning Status','N','@HEX',
 '位 0 运行中，位 1 完成，位 2 失败。',
 'Bit 0 running, bit 1 done, bit 2 failed.'),
('2050','00','U8','RO','自动往复条目数','Auto Reverse Entries','N','@DEC','',''),
('2050','01','I32','RW','往复位置1','Auto Reverse Position 1','N','@POS','',''),
('2050','02','I32','RW','往复位置2','Auto Reverse Position 2','N','@POS','',''),
('2050','03','U32','RW','往复速度','Auto Reverse Velocity','N','@VEL','',''),
('2050','04','U16','RW','往复停留时间','Auto Reverse Dwell Time','N','@MS',
 '到达往复位置后的停留时间，单位 ms。',
 'Dwell time at each end position, in ms.'),
('2050','05','U16','RW','往复次数','Auto Reverse Cycles','N','@DEC',
 '往复运动的次数；0 表示不停止。',
 'Number of back-and-forth cycles; 0 = endless.');

WITH RECURSIVE p(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM p WHERE n < 7),
               v(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM v WHERE n < 3)
INSERT INTO od
SELECT '2030', printf('%02X', n + 1), 'I32', 'RW', printf('DIN位置%d', n), printf('DIN Position %d', n), 'N', '@POS',
       '由输入“位置选择 0-2”选择的目标位置。', 'Target position chosen by the inputs Position Select 0-2.' FROM p
UNION ALL
SELECT '2031', printf('%02X', n + 1), 'I32', 'RW', printf('DIN速度%d', n), printf('DIN Velocity %d', n), 'N', '@VEL',
       '由输入“速度选择 0-1”选择的目标速度。', 'Target velocity chosen by the inputs Speed Select 0-1.' FROM v;

------------------------------------------------------------------------------------------------
-- Scope recorder (2300h)
------------------------------------------------------------------------------------------------
INSERT INTO od VALUES
('2300','00','U8','RO','示波器条目数','Scope Entries','N','@DEC','',''),
('2300','05','U32','RW','示波器32位通道A映射','Scope 32-bit Channel A Mapping','N','@HEX',
 '通道 1 或 2 的 32 位对象映射：IIIISSLL；0 关闭。',
 'Mapping of a 32-bit object on channel 1 or 2: IIIISSLL; 0 = off.'),
('2300','06','U32','RW','示波器32位通道B映射','Scope 32-bit Channel B Mapping','N','@HEX',
 '通道 3 或 4 的 32 位对象映射：IIIISSLL；0 关闭。',
 'Mapping of a 32-bit object on channel 3 or 4: IIIISSLL; 0 = off.'),
('2300','07','U8','RW','示波器录波控制','Scope Record Control','N','@DEC',
 '写 1 开始录波；录波完成后读回 0。',
 'Write 1 to arm a recording; reads 0 once the recording is complete.'),
('2300','08','U16','RW','示波器采样周期','Scope Sample Time','N','[DEC]\n[DEC us](N)*62.5\n[us DEC](N)/62.5\n[HEX]',
 '采样周期，单位 62.5 us。',
 'Sample time in counts of 62.5 us.'),
('2300','09','I16','RW','示波器触发偏移','Scope Trigger Offset','N','@DEC',
 '触发点在录波中的偏移，单位为采样点。',
 'Offset of the trigger point within the recording, in samples.'),
('2300','0A','U16','RW','示波器采样点数','Scope Samples','N','@DEC',
 '每个通道录波的采样点数。',
 'Number of samples recorded per channel.'),
('2300','0B','U8','RW','示波器触发控制','Scope Trigger Control','N','@HEX',
 '位 0 上升沿(清零为下降沿)，位 1 无符号比较，位 2 使用触发屏蔽，位 3 双边沿(优先于位 0)。',
 'Bit 0 rising edge (clear: falling), bit 1 unsigned comparison, bit 2 trigger mask in use, bit 3 both edges (wins over bit 0).'),
('2300','0C','U32','RW','示波器触发源','Scope Trigger Source','N','@HEX',
 '触发源对象：IIIISSLL；0 表示无触发。',
 'Trigger source object: IIIISSLL; 0 = no trigger.'),
('2300','0D','I32','RW','示波器触发电平','Scope Trigger Level','N','@DEC',
 '触发电平，使用触发源对象的原始单位。',
 'Trigger level in the raw unit of the trigger source.'),
('2300','0E','U32','RW','示波器触发屏蔽','Scope Trigger Mask','N','@HEX',
 '触发源的值与屏蔽相与后再比较。',
 'The trigger source value is ANDed with the mask before the comparison.'),
('2300','10','VS','RO','示波器录波数据','Scope Record Buffer','N','@STR',
 '录波数据，分段上传。',
 'Recorded samples, read by segmented upload.');

WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 4)
INSERT INTO od
SELECT '2300', printf('%02X', n), 'U32', 'RW', printf('示波器通道%d映射', n), printf('Scope Channel %d Mapping', n), 'N', '@HEX',
       '8 位或 16 位对象的通道映射：IIIISSLL；0 关闭。', 'Channel mapping of an 8- or 16-bit object: IIIISSLL; 0 = off.'
FROM c;

------------------------------------------------------------------------------------------------
-- Errors (2601h, 2602h, 2605h), error history (2610h-2617h), warnings (2680h)
-- Comment lines "BitN:Description(Abbreviation):details" describe the error bits; a line
-- without ":" is a heading.
------------------------------------------------------------------------------------------------
INSERT INTO od VALUES
('2601','00','U16','ROM','错误状态字1','Error State 1','113','@HEX',
 '错误状态字 1：硬件与功率级故障\n' ||
 'Bit0:过流(OC):相电流超过驱动器峰值电流。\n' ||
 'Bit1:过压(OV):母线电压高于过压阈值。\n' ||
 'Bit2:欠压(UV):母线电压低于欠压阈值。\n' ||
 'Bit3:驱动器过温(OT):功率模块温度过高。\n' ||
 'Bit4:功率级故障(PSF):功率模块报告故障，不可屏蔽。\n' ||
 'Bit5:短路(SC):输出相间或对地短路，不可屏蔽。\n' ||
 'Bit6:电机过温(MOT):电机温度传感器报警。\n' ||
 'Bit7:编码器断线(ENC):编码器信号丢失，不可屏蔽。\n' ||
 'Bit8:编码器通讯错误(ECE):编码器数据校验错误。\n' ||
 'Bit9:电流传感器故障(CSF):电流采样零偏超出范围。\n' ||
 'Bit10:EEPROM校验错误(EEP):参数存储区数据损坏，不可屏蔽。\n' ||
 'Bit11:制动电阻过载(BRO):制动电阻功率超出额定值。\n' ||
 'Bit12:缺相(PL):电机动力线缺相。\n' ||
 'Bit13:电机过载(I2T):电机电流的 I2t 累计超出限值。\n' ||
 'Bit14:驱动器过载(DOL):驱动器输出电流长时间超出额定值。\n' ||
 'Bit15:内部电源故障(ISF):控制电源电压异常。',
 'Error state word 1 - hardware and power stage faults\n' ||
 'Bit0:Overcurrent(OC):Phase current above the peak current of the drive.\n' ||
 'Bit1:Overvoltage(OV):DC bus voltage above the overvoltage threshold.\n' ||
 'Bit2:Undervoltage(UV):DC bus voltage below the undervoltage threshold.\n' ||
 'Bit3:Drive overtemperature(OT):Power module too hot.\n' ||
 'Bit4:Power stage fault(PSF):The power module reports a fault. Cannot be masked.\n' ||
 'Bit5:Short circuit(SC):Short circuit between phases or to ground. Cannot be masked.\n' ||
 'Bit6:Motor overtemperature(MOT):The motor temperature sensor trips.\n' ||
 'Bit7:Encoder disconnected(ENC):Encoder signal lost. Cannot be masked.\n' ||
 'Bit8:Encoder communication error(ECE):Encoder data checksum error.\n' ||
 'Bit9:Current sensor fault(CSF):Current sensor offset out of range.\n' ||
 'Bit10:EEPROM checksum error(EEP):Parameter memory corrupted. Cannot be masked.\n' ||
 'Bit11:Brake resistor overload(BRO):Brake resistor power above its rating.\n' ||
 'Bit12:Phase loss(PL):A motor phase is not connected.\n' ||
 'Bit13:Motor overload(I2T):I2t of the motor current above its limit.\n' ||
 'Bit14:Drive overload(DOL):Output current above the drive rating for too long.\n' ||
 'Bit15:Internal supply fault(ISF):Control supply voltage out of range.'),
('2602','00','U16','ROM','错误状态字2','Error State 2','114','@HEX',
 '错误状态字 2：运动与通讯故障\n' ||
 'Bit0:跟随误差过大(FE):位置跟随误差超出跟随误差窗口。\n' ||
 'Bit1:超速(OS):实际速度超出最高转速。\n' ||
 'Bit2:正向软件限位(PSL):位置超出软件正限位。\n' ||
 'Bit3:负向软件限位(NSL):位置超出软件负限位。\n' ||
 'Bit4:正向限位开关(PLS):正向限位输入有效。\n' ||
 'Bit5:负向限位开关(NLS):负向限位输入有效。\n' ||
 'Bit6:回零失败(HF):回零过程超时或未找到原点。\n' ||
 'Bit7:CAN总线关闭(BOF):CAN 控制器进入总线关闭状态。\n' ||
 'Bit8:心跳丢失(HBL):未在规定时间内收到主站心跳。\n' ||
 'Bit9:PDO长度错误(PDO):接收的 PDO 长度与映射不符。\n' ||
 'Bit10:串口通讯超时(SCT):串口通讯中断。\n' ||
 'Bit11:脉冲输入溢出(PIO):输入脉冲频率过高。\n' ||
 'Bit12:电机堵转(STL):有转矩输出但电机不转。\n' ||
 'Bit13:自整定失败(ATF):自整定未能完成。\n' ||
 'Bit14:参数超出范围(PAR):参数组合无效。\n' ||
 'Bit15:急停输入(ESI):急停输入有效。',
 'Error state word 2 - motion and communication faults\n' ||
 'Bit0:Following error(FE):Following error beyond the following error window.\n' ||
 'Bit1:Overspeed(OS):Actual speed above the maximum motor speed.\n' ||
 'Bit2:Positive software limit(PSL):Position beyond the max position limit.\n' ||
 'Bit3:Negative software limit(NSL):Position beyond the min position limit.\n' ||
 'Bit4:Positive limit switch(PLS):Positive limit input active.\n' ||
 'Bit5:Negative limit switch(NLS):Negative limit input active.\n' ||
 'Bit6:Homing failed(HF):Homing timed out or found no home.\n' ||
 'Bit7:CAN bus off(BOF):The CAN controller went bus off.\n' ||
 'Bit8:Heartbeat lost(HBL):No heartbeat from the master in time.\n' ||
 'Bit9:PDO length error(PDO):Received PDO length differs from its mapping.\n' ||
 'Bit10:Serial communication timeout(SCT):Serial communication interrupted.\n' ||
 'Bit11:Pulse input overflow(PIO):Input pulse frequency too high.\n' ||
 'Bit12:Motor stall(STL):Torque output but the motor does not turn.\n' ||
 'Bit13:Auto tuning failed(ATF):Auto tuning could not complete.\n' ||
 'Bit14:Parameter out of range(PAR):Invalid combination of parameters.\n' ||
 'Bit15:Emergency stop input(ESI):Emergency stop input active.'),
('2605','00','U8','RO','错误屏蔽条目数','Error Mask Entries','N','@DEC','',''),
('2605','01','U16','RW','错误屏蔽字1','Error Mask 1','N','@HEX',
 '某位为 1 时监视错误状态字 1 的对应错误；位 4、5、7、10 不可屏蔽。',
 'A set bit monitors the matching bit of error state 1; bits 4, 5, 7 and 10 cannot be masked.'),
('2605','04','U16','RW','错误屏蔽字2','Error Mask 2','N','@HEX',
 '某位为 1 时监视错误状态字 2 的对应错误。',
 'A set bit monitors the matching bit of error state 2.'),
('2680','00','U16','RO','警告字','Warning Word','N','@HEX',
 '0 表示无警告。',
 '0 = no warning.');

-- 2610h-2617h: eight error records of eight fields each
CREATE TEMP TABLE history_field (k, type, cn, en, formula, ccn, cen);
INSERT INTO history_field VALUES
 (1, 'U16', '代码',     'Code',           '@HEX',   '错误代码',                 'Error code'),
 (2, 'U16', '母线电压', 'DC Voltage',     '@VOLT',  '出错时的母线电压',         'DC bus voltage at the error'),
 (3, 'I16', '转速',     'Speed',          '@RPM',   '出错时的电机转速',         'Motor speed at the error'),
 (4, 'I16', '电流',     'Current',        '@AMP',   '出错时的电机电流',         'Motor current at the error'),
 (5, 'I16', '温度',     'Temperature',    '@TEMP',  '出错时的驱动器温度',       'Drive temperature at the error'),
 (6, 'U8',  '运行模式', 'Operation Mode', '@DEC',   '出错时的运行模式(有符号)', 'Operation mode at the error (signed byte)'),
 (7, 'U32', '时间',     'Time',           '[min]\n[DEC h](N)/60\n[h DEC](N)*60\n[DEC]',
                                                    '出错时的累计运行时间',     'Operating time at the error'),
 (8, 'U16', 'PWM状态',  'PWM State',      '@HEX',   '出错时的 PWM 状态',        'PWM state at the error');

WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 8)
INSERT INTO od
SELECT printf('261%X', n - 1), '00', 'U8', 'RO', printf('错误记录%d条目数', n), printf('Error Record %d Entries', n), 'N', '@DEC', '', '' FROM r
UNION ALL
SELECT printf('261%X', n - 1), printf('%02X', k), type, 'RO', printf('错误记录%d%s', n, cn), printf('Error Record %d %s', n, en), 'N', formula,
       printf('第 %d 条错误记录：%s。', n, ccn), printf('Error record %d: %s.', n, cen)
FROM r, history_field;

DROP TABLE history_field;

------------------------------------------------------------------------------------------------
-- Drive commands and communication settings (2F80h-2FFFh)
------------------------------------------------------------------------------------------------
INSERT INTO od VALUES
('2F80','00','U8','RW','CAN节点号','CAN Node ID','N','@DEC',
 'CAN 节点号 1-127，重启后生效。',
 'CAN node ID 1-127; takes effect after a reboot.'),
('2F81','00','U8','RW','CAN波特率','CAN Baud Rate','N','[DEC]\n[DEC kbit/s](N)*100\n[kbit/s DEC](N)/100\n[HEX]',
 '波特率 = 值 x 100 kbit/s，例如 5 为 500 kbit/s，10 为 1 Mbit/s；重启后生效。',
 'Baud rate = value x 100 kbit/s, for example 5 = 500 kbit/s, 10 = 1 Mbit/s; takes effect after a reboot.'),
('2F82','00','U8','RW','串口波特率','Serial Baud Rate','N','@DEC',
 '0 为 9600，1 为 19200，2 为 38400，3 为 57600，4 为 115200；重启后生效。',
 '0 = 9600, 1 = 19200, 2 = 38400, 3 = 57600, 4 = 115200; takes effect after a reboot.'),
('2FF0','00','U8','RO','保存命令条目数','Save Command Entries','N','@DEC','',''),
('2FF0','01','U8','RW','保存控制参数','Save Control Parameters','N','@DEC',
 '写 1 将控制参数保存到 EEPROM；写 10 将控制参数恢复为默认值。',
 'Write 1 to store the control parameters in EEPROM; write 10 to restore their defaults.'),
('2FF0','02','U8','RW','保存通讯参数','Save Communication Parameters','N','@DEC',
 '写 1 将通讯参数保存到 EEPROM。',
 'Write 1 to store the communication parameters in EEPROM.'),
('2FF0','03','U8','RW','保存电机参数','Save Motor Parameters','N','@DEC',
 '写 1 将电机参数保存到 EEPROM。',
 'Write 1 to store the motor parameters in EEPROM.'),
('2FFF','00','U16','RW','重启命令','Reboot Command','N','@HEX',
 '写 0xAA55 重启驱动器；写 0x55AA 进入引导程序(固件下载)。',
 'Write 0xAA55 to reboot the drive; write 0x55AA to enter the bootloader (firmware download).');

------------------------------------------------------------------------------------------------
-- Pulse input (3040h)
------------------------------------------------------------------------------------------------
INSERT INTO od VALUES
('3040','00','U8','RO','脉冲输入条目数','Pulse Input Entries','N','@DEC','',''),
('3040','01','U8','RW','脉冲输入模式','Pulse Input Mode','N','@DEC',
 '0 脉冲+方向，1 正反转脉冲，2 AB 相正交脉冲。',
 '0 pulse and direction, 1 CW/CCW pulses, 2 A/B quadrature.'),
('3040','02','U8','RW','脉冲输入滤波','Pulse Input Filter','N','@DEC',
 '0-15，数值越大滤波越强。',
 '0-15; a higher value filters more.'),
('3040','03','U8','RW','脉冲方向取反','Pulse Direction Invert','N','@DEC',
 '0 不取反，1 取反。',
 '0 normal, 1 inverted.'),
('3040','04','I32','ROM','脉冲输入计数','Pulse Input Count','N','[pulse]\n[DEC rev](N)/[30400710]\n[rev DEC](N)*[30400710]\n[DEC]',
 '上电后累计接收的输入脉冲数。',
 'Input pulses received since power-on.'),
('3040','05','I32','ROM','脉冲输入频率','Pulse Input Frequency','N','[Hz]\n[DEC kHz](N)/1000\n[kHz DEC](N)*1000\n[DEC]',
 '输入脉冲的频率，单位 Hz。',
 'Frequency of the input pulses in Hz.'),
('3040','06','U8','RW','脉冲输入使能','Pulse Input Enable','N','@DEC',
 '0 关闭，1 使能脉冲输入。',
 '0 off, 1 pulse input enabled.'),
('3040','07','U16','RO','每转输入脉冲数','Pulses per Revolution','N','@DEC',
 '电机转一圈所需的输入脉冲数，由齿轮比 6091h 计算。',
 'Input pulses per motor revolution, computed from the gear ratio 6091h.');

------------------------------------------------------------------------------------------------
-- CiA 402 drive profile
------------------------------------------------------------------------------------------------
INSERT INTO od VALUES
('603F','00','U16','ROM','错误代码','Error Code','N','@HEX',
 '最近一次错误的 CiA 402 错误代码。',
 'CiA 402 error code of the latest error.'),
('6040','00','U16','RWM','控制字','Controlword','101','@HEX',
 '位 0 启动，位 1 使能电压，位 2 快速停止，位 3 允许运行，位 7 故障复位，位 8 暂停。',
 'Bit 0 switch on, bit 1 enable voltage, bit 2 quick stop, bit 3 enable operation, bit 7 fault reset, bit 8 halt.'),
('6041','00','U16','ROM','状态字','Statusword','102','@HEX',
 '位 0 准备启动，位 1 已启动，位 2 运行使能，位 3 故障，位 5 快速停止，位 10 目标到达。',
 'Bit 0 ready to switch on, bit 1 switched on, bit 2 operation enabled, bit 3 fault, bit 5 quick stop, bit 10 target reached.'),
('605A','00','I16','RW','快速停止选项代码','Quick Stop Option Code','N','@DEC',
 '快速停止的减速方式。',
 'How the drive decelerates on a quick stop.'),
('605B','00','I16','RW','关闭选项代码','Shutdown Option Code','N','@DEC','',''),
('605C','00','I16','RW','禁止运行选项代码','Disable Operation Option Code','N','@DEC','',''),
('605E','00','I16','RW','故障反应选项代码','Fault Reaction Option Code','N','@DEC','',''),
('6060','00','I8','RWM','运行模式','Modes of Operation','100','@DEC',
 '-4 脉冲控制，-3 模拟速度控制，1 轮廓位置，3 轮廓速度，4 轮廓转矩，6 回零，7 插补，8 CSP，9 CSV，10 CST。',
 '-4 pulse train, -3 analog speed control, 1 profile position, 3 profile velocity, 4 profile torque, 6 homing, 7 interpolated position, 8 CSP, 9 CSV, 10 CST.'),
('6061','00','I8','ROM','运行模式显示','Modes of Operation Display','N','@DEC',
 '驱动器当前的运行模式。',
 'Operation mode the drive is running in.'),
('6062','00','I32','ROM','位置指令值','Position Demand Value','N','@POS','',''),
('6063','00','I32','ROM','实际位置','Pos_Actual','108','@POS',
 '电机实际位置，单位为编码器计数。',
 'Actual motor position in encoder increments.'),
('6064','00','I32','ROM','实际位置(用户单位)','Position Actual Value','N','@POS',
 '用户单位的实际位置。',
 'Actual position in user units.'),
('6065','00','U32','RW','跟随误差窗口','Following Error Window','N','@POS',
 '允许的最大位置跟随误差。',
 'Largest position following error allowed.'),
('6066','00','U16','RW','跟随误差超时','Following Error Time Out','N','@MS','',''),
('6067','00','U32','RW','位置到达窗口','Position Window','N','@POS',
 '位置误差小于此窗口时视为到达目标。',
 'The target counts as reached while the position error is inside this window.'),
('6068','00','U16','RW','位置到达时间','Position Window Time','N','@MS','',''),
('606B','00','I32','ROM','速度指令值','Velocity Demand Value','N','@VEL','',''),
('606C','00','I32','ROM','实际速度','Velocity Actual Value','110','@VEL',
 '电机实际速度，原始单位 0.1 rpm。',
 'Actual motor speed, raw unit 0.1 rpm.'),
('606D','00','U16','RW','速度到达窗口','Velocity Window','N','@VEL','',''),
('606E','00','U16','RW','速度到达时间','Velocity Window Time','N','@MS','',''),
('606F','00','U16','RW','零速阈值','Velocity Threshold','N','@VEL','',''),
('6070','00','U16','RW','零速时间','Velocity Threshold Time','N','@MS','',''),
('6071','00','I16','RWM','目标转矩','Target Torque','107','@PERMILLE',
 '转矩指令，单位为额定转矩的 0.1 %。',
 'Torque command in 0.1 % of the rated torque.'),
('6072','00','U16','RWM','最大转矩','Max Torque','N','@PERMILLE','',''),
('6073','00','U16','RW','最大电流','Max Current','N','@PERMILLE','',''),
('6074','00','I16','ROM','转矩指令值','Torque Demand Value','N','@PERMILLE','',''),
('6077','00','I16','ROM','实际转矩','Torque Actual Value','N','@PERMILLE','',''),
('6078','00','I16','ROM','实际电流','Current Actual Value','112','@CUR',
 '电机实际电流，单位为驱动器峰值电流 651003h 的千分之一。',
 'Actual motor current in 1/1000 of the drive peak current 651003h.'),
('607A','00','I32','RWM','目标位置','Target Position','103','@POS',
 '轮廓位置模式的目标位置。',
 'Target of the profile position mode.'),
('607C','00','I32','RW','原点偏移','Home Offset','N','@POS','',''),
('607D','00','U8','RO','软件限位条目数','Software Position Limit Entries','N','@DEC','',''),
('607D','01','I32','RW','软件负限位','Min Position Limit','N','@POS','',''),
('607D','02','I32','RW','软件正限位','Max Position Limit','N','@POS','',''),
('607E','00','U8','RW','极性','Polarity','N','@HEX',
 '位 7 位置指令取反，位 6 速度指令取反。',
 'Bit 7 inverts the position command, bit 6 the velocity command.'),
('607F','00','U32','RW','最大轮廓速度','Max Profile Velocity','N','@RPM_LIMIT',
 '轮廓运动的速度上限，原始单位 0.1 rpm。',
 'Speed limit of profile moves, raw unit 0.1 rpm.'),
('6080','00','U32','RW','电机最高转速','Max Motor Speed','N','@RPM','',''),
('6081','00','U32','RWM','轮廓速度','Profile Velocity','115','@VEL','',''),
('6083','00','U32','RWM','轮廓加速度','Profile Acceleration','117','@ACC','',''),
('6084','00','U32','RWM','轮廓减速度','Profile Deceleration','119','@ACC','',''),
('6085','00','U32','RW','快速停止减速度','Quick Stop Deceleration','N','@ACC','',''),
('6086','00','I16','RW','运动曲线类型','Motion Profile Type','N','@DEC',
 '0 梯形曲线，3 S 形曲线。',
 '0 trapezoidal, 3 S-curve.'),
('6087','00','U32','RW','转矩斜率','Torque Slope','N','[DEC %/s](N)/10\n[%/s DEC](N)*10\n[DEC]',
 '转矩指令的变化率，单位 0.1 %/s。',
 'Rate of change of the torque command, in 0.1 %/s.'),
('608F','00','U8','RO','编码器分辨率条目数','Position Encoder Resolution Entries','N','@DEC','',''),
('608F','01','U32','RW','编码器增量','Encoder Increments','N','@DEC','',''),
('608F','02','U32','RW','编码器对应电机转数','Encoder Motor Revolutions','N','@DEC','',''),
('6091','00','U8','RO','齿轮比条目数','Gear Ratio Entries','N','@DEC','',''),
('6091','01','U32','RW','齿轮比电机转数','Gear Ratio Motor Revolutions','N','@DEC','',''),
('6091','02','U32','RW','齿轮比轴转数','Gear Ratio Shaft Revolutions','N','@DEC','',''),
('6092','00','U8','RO','进给常数条目数','Feed Constant Entries','N','@DEC','',''),
('6092','01','U32','RW','进给量','Feed','N','@DEC','',''),
('6092','02','U32','RW','进给常数轴转数','Feed Constant Shaft Revolutions','N','@DEC','',''),
('6098','00','I8','RW','回零方式','Homing Method','N','@DEC',
 'CiA 402 回零方式 1-35。',
 'CiA 402 homing method 1-35.'),
('6099','00','U8','RO','回零速度条目数','Homing Speeds Entries','N','@DEC','',''),
('6099','01','U32','RW','寻找开关速度','Speed During Search for Switch','N','@VEL','',''),
('6099','02','U32','RW','寻找零点速度','Speed During Search for Zero','N','@VEL','',''),
('609A','00','U32','RW','回零加速度','Homing Acceleration','N','@ACC','',''),
('60B1','00','I32','RWM','速度偏置','Velocity Offset','N','@VEL','',''),
('60B2','00','I16','RWM','转矩偏置','Torque Offset','N','@PERMILLE','',''),
('60C2','00','U8','RO','插补周期条目数','Interpolation Time Period Entries','N','@DEC','',''),
('60C2','01','U8','RW','插补周期值','Interpolation Time Period Value','N','@DEC','',''),
('60C2','02','I8','RW','插补周期指数','Interpolation Time Index','N','@DEC',
 '插补周期 = 值 x 10^指数 秒，默认 -3。',
 'Interpolation period = value x 10^index seconds, default -3.'),
('60F4','00','I32','ROM','实际跟随误差','Following Error Actual Value','N','@POS','',''),
('60FD','00','U32','ROM','数字输入','Digital Inputs','N','@HEX',
 '位 0 负限位，位 1 正限位，位 2 原点开关，位 16-22 为 DIN1-DIN7。',
 'Bit 0 negative limit, bit 1 positive limit, bit 2 home switch, bits 16-22 DIN1-DIN7.'),
('60FE','00','U8','RO','数字输出条目数','Digital Outputs Entries','N','@DEC','',''),
('60FE','01','U32','RWM','物理输出','Physical Outputs','N','@HEX','',''),
('60FE','02','U32','RW','输出位屏蔽','Output Bit Mask','N','@HEX','',''),
('60FF','00','I32','RWM','目标速度','Target Velocity','105','@VEL',
 '轮廓速度模式的目标速度。',
 'Target of the profile velocity mode.'),
('6502','00','U32','RO','支持的驱动模式','Supported Drive Modes','N','@HEX','','');

------------------------------------------------------------------------------------------------
-- Control loops (60F6h current, 60F9h velocity, 60FBh position)
------------------------------------------------------------------------------------------------
INSERT INTO od VALUES
('60F6','00','U8','RO','电流环条目数','Current Loop Entries','N','@DEC','',''),
('60F6','01','U16','RW','电流环比例增益','Current Loop Kp','N','@DEC','',''),
('60F6','02','U16','RW','电流环积分增益','Current Loop Ki','N','@DEC','',''),
('60F6','03','U16','RW','电流指令滤波','Current Command Filter','N','[DEC ms](N)/100\n[ms DEC](N)*100\n[DEC]',
 '电流指令滤波时间常数，单位 0.01 ms。',
 'Time constant of the current command filter, in 0.01 ms.'),
('60F6','04','U16','RW','电流环带宽','Current Loop Bandwidth','N','[Hz]\n[DEC]','',''),
('60F6','05','I16','RW','U相电流零偏','Current Offset U','N','@DEC','',''),
('60F6','06','I16','RW','V相电流零偏','Current Offset V','N','@DEC','',''),
('60F6','11','U16','RO','电流采样满量程计数','Current ADC Full Scale','N','@DEC',
 '电流采样的 ADC 满量程计数(供单位换算使用)。',
 'ADC count of the full current sensing range (used by unit conversions).'),
('60F6','12','I16','ROM','D轴电流','Id Actual','N','@CUR','',''),
('60F6','13','U16','RO','电流采样量程','Current Sensing Range','N','@AMP',
 'ADC 满量程对应的电流，单位 0.01 A(供单位换算使用)。',
 'Current at the full ADC range, in 0.01 A (used by unit conversions).'),
('60F6','14','I16','ROM','U相电流','Phase Current U','N','[DEC A](N)*[60F61310]/[60F61110]/100\n[A DEC](N)*100*[60F61110]/[60F61310]\n[DEC]\n[HEX]',
 'U 相电流的 ADC 计数。',
 'ADC count of the phase U current.'),
('60F6','15','I16','ROM','V相电流','Phase Current V','N','[DEC A](N)*[60F61310]/[60F61110]/100\n[A DEC](N)*100*[60F61110]/[60F61310]\n[DEC]\n[HEX]',
 'V 相电流的 ADC 计数。',
 'ADC count of the phase V current.'),
('60F9','00','U8','RO','速度环条目数','Velocity Loop Entries','N','@DEC','',''),
('60F9','01','U16','RW','速度环比例增益','Velocity Loop Kp','N','@DEC','',''),
('60F9','02','U16','RW','速度环积分增益','Velocity Loop Ki','N','@DEC','',''),
('60F9','03','U16','RW','速度反馈滤波','Velocity Feedback Filter','N','@MS10','',''),
('60F9','04','U16','RW','速度指令滤波','Velocity Command Filter','N','@MS10','',''),
('60F9','05','U16','RW','转矩前馈增益','Torque Feedforward Gain','N','@PERMILLE','',''),
('60F9','06','U16','RW','第二速度环比例增益','Velocity Loop Kp 2','N','@DEC',
 '增益切换输入有效时使用。',
 'Used while the Gain Switch input is active.'),
('60F9','07','U16','RW','第二速度环积分增益','Velocity Loop Ki 2','N','@DEC',
 '增益切换输入有效时使用。',
 'Used while the Gain Switch input is active.'),
('60F9','1A','U16','RW','速度环积分限幅','Velocity Integral Limit','N','@PERMILLE',
 '速度环积分项的限幅，单位为额定转矩的 0.1 %。',
 'Limit of the velocity loop integral term, in 0.1 % of the rated torque.'),
('60FB','00','U8','RO','位置环条目数','Position Loop Entries','N','@DEC','',''),
('60FB','01','U16','RW','位置环比例增益','Position Loop Kp','N','[DEC 1/s](N)/10\n[1/s DEC](N)*10\n[DEC]',
 '位置环增益，单位 0.1 1/s。',
 'Position loop gain in 0.1 1/s.'),
('60FB','02','U16','RW','速度前馈增益','Velocity Feedforward Gain','N','@PERMILLE','',''),
('60FB','03','U16','RW','速度前馈滤波','Velocity Feedforward Filter','N','@MS10','',''),
('60FB','04','U16','RW','位置指令平滑','Position Command Smoothing','N','@MS','',''),
('60FB','05','U32','RW','位置环输出限幅','Position Loop Output Limit','N','@VEL','','');

------------------------------------------------------------------------------------------------
-- Motor data (6410h) and drive data (6510h)
------------------------------------------------------------------------------------------------
INSERT INTO od VALUES
('6410','00','U8','RO','电机参数条目数','Motor Data Entries','N','@DEC','',''),
('6410','01','U16','RW','电机型号代码','Motor Model Code','N','@HEX','',''),
('6410','02','U8','RW','电机极对数','Motor Pole Pairs','N','@DEC','',''),
('6410','03','U32','RO','编码器分辨率','Encoder Resolution','N','@DEC',
 '电机每转的编码器计数，例如 131072(供单位换算使用)。',
 'Encoder counts per motor revolution, for example 131072 (used by unit conversions).'),
('6410','04','U16','RW','电机额定电流','Motor Rated Current','N','@AMP','',''),
('6410','05','U16','RW','电机峰值电流','Motor Peak Current','N','@AMP','',''),
('6410','06','U16','RW','电机额定转速','Motor Rated Speed','N','@RPM','',''),
('6410','07','U16','RW','电机反电势常数','Motor Back EMF Constant','N','[DEC V/krpm](N)/100\n[V/krpm DEC](N)*100\n[DEC]','',''),
('6410','08','U16','RW','电机转动惯量','Motor Rotor Inertia','N','[DEC kgcm2](N)/100\n[kgcm2 DEC](N)*100\n[DEC]','',''),
('6410','09','U16','RW','电机热时间常数','Motor Thermal Time Constant','N','[s]\n[DEC]','',''),
('6410','0A','U16','RW','电机过载系数','Motor Overload Factor','N','@PERMILLE','',''),
('6410','0B','U8','RW','编码器类型','Encoder Type','N','@DEC',
 '0 增量式，1 17 位绝对值，2 23 位绝对值。',
 '0 incremental, 1 17-bit absolute, 2 23-bit absolute.'),
('6410','0C','U16','RW','电机电感','L_Motor','N','[DEC mH](N)/100\n[mH DEC](N)*100\n[DEC]',
 '电机相电感，单位 0.01 mH。',
 'Motor phase inductance in 0.01 mH.'),
('6410','0D','U8','RW','电机电阻','R_Motor','N','[DEC Ω](N)/10\n[Ω DEC](N)*10\n[DEC]',
 '电机相电阻，单位 0.1 Ω。',
 'Motor phase resistance in 0.1 Ohm.'),
('6410','0E','I16','RW','电机温度上限','Motor Temperature Limit','N','@TEMP','',''),
('6510','00','U8','RO','驱动器参数条目数','Drive Data Entries','N','@DEC','',''),
('6510','01','U16','RO','驱动器额定电流','Drive Rated Current','N','@AMP','',''),
('6510','02','U16','RO','驱动器额定电压','Drive Rated Voltage','N','@VOLT','',''),
('6510','03','U16','RO','驱动器峰值电流','Drive Peak Current','N','@AMP',
 '驱动器峰值电流，单位 0.01 A(供单位换算使用)。',
 'Peak current of the drive in 0.01 A (used by unit conversions).'),
('6510','04','U16','ROM','母线电压','DC Bus Voltage','N','@VOLT','',''),
('6510','05','I16','ROM','驱动器温度','Drive Temperature','N','@TEMP','',''),
('6510','06','U16','RW','过压阈值','Overvoltage Threshold','N','@VOLT','',''),
('6510','07','U16','RW','欠压阈值','Undervoltage Threshold','N','@VOLT','',''),
('6510','08','U16','RW','制动电阻阻值','Brake Resistor Value','N','[DEC Ω](N)/10\n[Ω DEC](N)*10\n[DEC]','',''),
('6510','09','U16','RW','制动电阻功率','Brake Resistor Power','N','[W]\n[DEC]','',''),
('6510','0A','U8','RW','PWM频率','PWM Frequency','N','[kHz]\n[DEC]','',''),
('6510','0B','U32','RO','驱动器运行时间','Drive Operating Time','N','[min]\n[DEC h](N)/60\n[h DEC](N)*60\n[DEC]','','');
