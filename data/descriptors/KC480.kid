<?xml version="1.0" encoding="UTF-8"?>
<Interface version="2">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification><DeviceIdentifier>480</DeviceIdentifier><DeviceFirmwareVersion>112</DeviceFirmwareVersion><DeviceHardwareVersion>3</DeviceHardwareVersion><DeviceVersion>7</DeviceVersion></DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation><Description>Parameters needed to put the controller to work</Description><ExpandedName>Basic</ExpandedName><UniqueIdentifier>CAT_BASIC</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Input, set point and control in one page</Description><ExpandedName>Basic configuration</ExpandedName><UniqueIdentifier>SCR_BASIC</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_INPUT_TYPE</Register><Register>HR_INPUT_DPPO</Register><Register>HR_UNIT</Register><Register>HR_SP</Register><Register>HR_CTRL_MODE</Register><Register>HR_ACTION</Register><Register>HR_ADDR</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Inputs, control, outputs and communication</Description><ExpandedName>Resources</ExpandedName><UniqueIdentifier>CAT_RESOURCES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Sensor type, range, offset and filter</Description><ExpandedName>Input</ExpandedName><UniqueIdentifier>SCR_INPUT</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_INPUT_TYPE</Register><Register>HR_INPUT_DPPO</Register><Register>HR_UNIT</Register><Register>HR_INPUT_LOW</Register><Register>HR_INPUT_HIGH</Register><Register>HR_OFFSET</Register><Register>HR_FILTER</Register><Register>HR_SPLL</Register><Register>HR_SPHL</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Control mode and PID parameters</Description><ExpandedName>Control</ExpandedName><UniqueIdentifier>SCR_CONTROL</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_SP</Register><Register>HR_CTRL_MODE</Register><Register>HR_ACTION</Register><Register>HR_PB</Register><Register>HR_IR</Register><Register>HR_DT</Register><Register>HR_CT</Register><Register>HR_HYST</Register><Register>HR_OUT_LOW</Register><Register>HR_OUT_HIGH</Register><Register>HR_AUTOTUNE</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>What each output does</Description><ExpandedName>Outputs</ExpandedName><UniqueIdentifier>SCR_OUTPUTS</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_OUT1_FUNC</Register><Register>HR_OUT2_FUNC</Register><Register>HR_OUT3_FUNC</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Function, set point, hysteresis and blocking of alarm 1</Description><ExpandedName>Alarm 1</ExpandedName><UniqueIdentifier>SCR_ALARM1</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ALM_FUNC_A1</Register><Register>HR_ALM_SP_A1</Register><Register>HR_ALM_HYST_A1</Register><Register>HR_ALM_BLOCK_A1</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Function, set point, hysteresis and blocking of alarm 2</Description><ExpandedName>Alarm 2</ExpandedName><UniqueIdentifier>SCR_ALARM2</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ALM_FUNC_A2</Register><Register>HR_ALM_SP_A2</Register><Register>HR_ALM_HYST_A2</Register><Register>HR_ALM_BLOCK_A2</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>RS485 settings</Description><ExpandedName>Communication</ExpandedName><UniqueIdentifier>SCR_COMM</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ADDR</Register><Register>HR_BAUD</Register><Register>HR_PARITY</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Ramp/soak programs, calibration and device data</Description><ExpandedName>Cycles</ExpandedName><UniqueIdentifier>CAT_CYCLES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Ramp/soak programs: time base, tolerance, start and recovery</Description><ExpandedName>Programas</ExpandedName><UniqueIdentifier>SCR_PROGRAMS</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_TIME_BASE</Register><Register>HR_PROG_TOLERANCE</Register><Register>HR_PROG_START</Register><Register>HR_PROG_RECOVERY</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Protected><Expression>HR_CAL_LOCK=1</Expression></Protected><Description>Input calibration, unlocked by the device password</Description><ExpandedName>Calibration</ExpandedName><UniqueIdentifier>SCR_CALIBRATION</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_CAL_LOCK</Register><Register>HR_CAL_INPUT_OFFSET</Register><Register>HR_CAL_INPUT_GAIN</Register><Register>HR_RESTORE_DEFAULTS</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><HideMnemonic>true</HideMnemonic><Description>Identification and password</Description><ExpandedName>Device information</ExpandedName><UniqueIdentifier>SCR_INFO</UniqueIdentifier></ScreenInformation>
          <Registers><Register>VR_SERIAL</Register><Register>HR_ID</Register><Register>HR_FW_VERSION</Register><Register>HR_HW_VERSION</Register><Register>HR_HTYP</Register><Register>HR_PASSWORD</Register></Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <Order><Category>CAT_BASIC</Category><Category>CAT_RESOURCES</Category><Category>CAT_CYCLES</Category></Order>
  <Monitoring>
    <RefreshInterval>1000</RefreshInterval>
    <RegisterDecimalPlaces>HR_INPUT_DPPO</RegisterDecimalPlaces>
    <DiagnosticInfo><Registers><Register>HR_PROG_RUN</Register><Register>HR_PROG_SEG</Register><Register>HR_ERROR</Register></Registers></DiagnosticInfo>
    <Chart><Registers><Register>HR_PV</Register><Register>HR_SP</Register><Register>HR_MV</Register></Registers><Units><Unit>HR_UNIT</Unit><Unit>HR_UNIT</Unit><Unit>%</Unit></Units></Chart>
    <ListStatus><Lamp><Name>Alarm 1</Name><Representation>1</Representation><LedColor>0</LedColor><Registers><Register>HR_ALM_STATUS_A1</Register></Registers></Lamp><Lamp><Name>Alarm 2</Name><Representation>1</Representation><LedColor>0</LedColor><Registers><Register>HR_ALM_STATUS_A2</Register></Registers></Lamp></ListStatus>
    <ListAdvancedStatus><Lamp><Name>Program</Name><Representation>0</Representation><LedColor>1</LedColor><Registers><Register>HR_PROG_RUN</Register><Register>HR_PROG_SEG</Register></Registers></Lamp><Lamp><Name>Outputs</Name><Representation>2</Representation><LedColor>1</LedColor><Registers><Register>HR_OUT_STATUS</Register></Registers></Lamp><Lamp><Name>Error</Name><Representation>2</Representation><LedColor>0</LedColor><Registers><Register>HR_ERROR</Register></Registers></Lamp></ListAdvancedStatus>
  </Monitoring>
  <PAS>
    <Variant>
      <Information><Identification>KC480-R</Identification><Description>KC480 relay outputs</Description><Descriptionfull>Three relay outputs</Descriptionfull><HardwareTypeAddress>HR_HTYP</HardwareTypeAddress><HardwareTypeValue>0</HardwareTypeValue></Information>
      <HiddenRegisters></HiddenRegisters>
      <Screens><Screen>SCR_BASIC</Screen><Screen>SCR_INPUT</Screen><Screen>SCR_CONTROL</Screen><Screen>SCR_OUTPUTS</Screen><Screen>SCR_ALARM1</Screen><Screen>SCR_ALARM2</Screen><Screen>SCR_COMM</Screen><Screen>SCR_PROGRAMS</Screen><Screen>SCR_CALIBRATION</Screen><Screen>SCR_INFO</Screen></Screens>
    </Variant>
    <Variant>
      <Information><Identification>KC480-RA</Identification><Description>KC480 relay and analog output</Description><Descriptionfull>Two relay outputs and one 4-20 mA output</Descriptionfull><HardwareTypeAddress>HR_HTYP</HardwareTypeAddress><HardwareTypeValue>1</HardwareTypeValue></Information>
      <HiddenRegisters></HiddenRegisters>
      <Screens><Screen>SCR_BASIC</Screen><Screen>SCR_INPUT</Screen><Screen>SCR_CONTROL</Screen><Screen>SCR_OUTPUTS</Screen><Screen>SCR_ALARM1</Screen><Screen>SCR_ALARM2</Screen><Screen>SCR_COMM</Screen><Screen>SCR_PROGRAMS</Screen><Screen>SCR_CALIBRATION</Screen><Screen>SCR_INFO</Screen></Screens>
    </Variant>
  </PAS>
  <ModelConversion>
    <Variant>
      <Information><Identification>Q40M12</Identification><Description>Q40M12 panel controller</Description><Descriptionfull>Panel controller with two relay outputs and one alarm, configured over Bluetooth LE</Descriptionfull><HardwareTypeAddress>VR_HTYP</HardwareTypeAddress><HardwareTypeValue>0</HardwareTypeValue><DeviceIdentifier>96</DeviceIdentifier></Information>
      <HiddenRegisters></HiddenRegisters>
      <Screens></Screens>
    </Variant>
  </ModelConversion>
  <RAS>
    <TotalPrograms>7</TotalPrograms>
    <SegmentsByProgram>9</SegmentsByProgram>
    <TimeBase>HR_TIME_BASE</TimeBase>
    <TimeFormat>HOUR</TimeFormat>
    <Program><StartSP>HR_PSP_PG1</StartSP><NextProgram>HR_PNEXT_PG1</NextProgram><Segment><Time>HR_PT1_PG1</Time><SP>HR_PS1_PG1</SP><Event>HR_PE1_PG1</Event></Segment><Segment><Time>HR_PT2_PG1</Time><SP>HR_PS2_PG1</SP><Event>HR_PE2_PG1</Event></Segment><Segment><Time>HR_PT3_PG1</Time><SP>HR_PS3_PG1</SP><Event>HR_PE3_PG1</Event></Segment><Segment><Time>HR_PT4_PG1</Time><SP>HR_PS4_PG1</SP><Event>HR_PE4_PG1</Event></Segment><Segment><Time>HR_PT5_PG1</Time><SP>HR_PS5_PG1</SP><Event>HR_PE5_PG1</Event></Segment><Segment><Time>HR_PT6_PG1</Time><SP>HR_PS6_PG1</SP><Event>HR_PE6_PG1</Event></Segment><Segment><Time>HR_PT7_PG1</Time><SP>HR_PS7_PG1</SP><Event>HR_PE7_PG1</Event></Segment><Segment><Time>HR_PT8_PG1</Time><SP>HR_PS8_PG1</SP><Event>HR_PE8_PG1</Event></Segment><Segment><Time>HR_PT9_PG1</Time><SP>HR_PS9_PG1</SP><Event>HR_PE9_PG1</Event></Segment></Program>
    <Program><StartSP>HR_PSP_PG2</StartSP><NextProgram>HR_PNEXT_PG2</NextProgram><Segment><Time>HR_PT1_PG2</Time><SP>HR_PS1_PG2</SP><Event>HR_PE1_PG2</Event></Segment><Segment><Time>HR_PT2_PG2</Time><SP>HR_PS2_PG2</SP><Event>HR_PE2_PG2</Event></Segment><Segment><Time>HR_PT3_PG2</Time><SP>HR_PS3_PG2</SP><Event>HR_PE3_PG2</Event></Segment><Segment><Time>HR_PT4_PG2</Time><SP>HR_PS4_PG2</SP><Event>HR_PE4_PG2</Event></Segment><Segment><Time>HR_PT5_PG2</Time><SP>HR_PS5_PG2</SP><Event>HR_PE5_PG2</Event></Segment><Segment><Time>HR_PT6_PG2</Time><SP>HR_PS6_PG2</SP><Event>HR_PE6_PG2</Event></Segment><Segment><Time>HR_PT7_PG2</Time><SP>HR_PS7_PG2</SP><Event>HR_PE7_PG2</Event></Segment><Segment><Time>HR_PT8_PG2</Time><SP>HR_PS8_PG2</SP><Event>HR_PE8_PG2</Event></Segment><Segment><Time>HR_PT9_PG2</Time><SP>HR_PS9_PG2</SP><Event>HR_PE9_PG2</Event></Segment></Program>
    <Program><StartSP>HR_PSP_PG3</StartSP><NextProgram>HR_PNEXT_PG3</NextProgram><Segment><Time>HR_PT1_PG3</Time><SP>HR_PS1_PG3</SP><Event>HR_PE1_PG3</Event></Segment><Segment><Time>HR_PT2_PG3</Time><SP>HR_PS2_PG3</SP><Event>HR_PE2_PG3</Event></Segment><Segment><Time>HR_PT3_PG3</Time><SP>HR_PS3_PG3</SP><Event>HR_PE3_PG3</Event></Segment><Segment><Time>HR_PT4_PG3</Time><SP>HR_PS4_PG3</SP><Event>HR_PE4_PG3</Event></Segment><Segment><Time>HR_PT5_PG3</Time><SP>HR_PS5_PG3</SP><Event>HR_PE5_PG3</Event></Segment><Segment><Time>HR_PT6_PG3</Time><SP>HR_PS6_PG3</SP><Event>HR_PE6_PG3</Event></Segment><Segment><Time>HR_PT7_PG3</Time><SP>HR_PS7_PG3</SP><Event>HR_PE7_PG3</Event></Segment><Segment><Time>HR_PT8_PG3</Time><SP>HR_PS8_PG3</SP><Event>HR_PE8_PG3</Event></Segment><Segment><Time>HR_PT9_PG3</Time><SP>HR_PS9_PG3</SP><Event>HR_PE9_PG3</Event></Segment></Program>
    <Program><StartSP>HR_PSP_PG4</StartSP><NextProgram>HR_PNEXT_PG4</NextProgram><Segment><Time>HR_PT1_PG4</Time><SP>HR_PS1_PG4</SP><Event>HR_PE1_PG4</Event></Segment><Segment><Time>HR_PT2_PG4</Time><SP>HR_PS2_PG4</SP><Event>HR_PE2_PG4</Event></Segment><Segment><Time>HR_PT3_PG4</Time><SP>HR_PS3_PG4</SP><Event>HR_PE3_PG4</Event></Segment><Segment><Time>HR_PT4_PG4</Time><SP>HR_PS4_PG4</SP><Event>HR_PE4_PG4</Event></Segment><Segment><Time>HR_PT5_PG4</Time><SP>HR_PS5_PG4</SP><Event>HR_PE5_PG4</Event></Segment><Segment><Time>HR_PT6_PG4</Time><SP>HR_PS6_PG4</SP><Event>HR_PE6_PG4</Event></Segment><Segment><Time>HR_PT7_PG4</Time><SP>HR_PS7_PG4</SP><Event>HR_PE7_PG4</Event></Segment><Segment><Time>HR_PT8_PG4</Time><SP>HR_PS8_PG4</SP><Event>HR_PE8_PG4</Event></Segment><Segment><Time>HR_PT9_PG4</Time><SP>HR_PS9_PG4</SP><Event>HR_PE9_PG4</Event></Segment></Program>
    <Program><StartSP>HR_PSP_PG5</StartSP><NextProgram>HR_PNEXT_PG5</NextProgram><Segment><Time>HR_PT1_PG5</Time><SP>HR_PS1_PG5</SP><Event>HR_PE1_PG5</Event></Segment><Segment><Time>HR_PT2_PG5</Time><SP>HR_PS2_PG5</SP><Event>HR_PE2_PG5</Event></Segment><Segment><Time>HR_PT3_PG5</Time><SP>HR_PS3_PG5</SP><Event>HR_PE3_PG5</Event></Segment><Segment><Time>HR_PT4_PG5</Time><SP>HR_PS4_PG5</SP><Event>HR_PE4_PG5</Event></Segment><Segment><Time>HR_PT5_PG5</Time><SP>HR_PS5_PG5</SP><Event>HR_PE5_PG5</Event></Segment><Segment><Time>HR_PT6_PG5</Time><SP>HR_PS6_PG5</SP><Event>HR_PE6_PG5</Event></Segment><Segment><Time>HR_PT7_PG5</Time><SP>HR_PS7_PG5</SP><Event>HR_PE7_PG5</Event></Segment><Segment><Time>HR_PT8_PG5</Time><SP>HR_PS8_PG5</SP><Event>HR_PE8_PG5</Event></Segment><Segment><Time>HR_PT9_PG5</Time><SP>HR_PS9_PG5</SP><Event>HR_PE9_PG5</Event></Segment></Program>
    <Program><StartSP>HR_PSP_PG6</StartSP><NextProgram>HR_PNEXT_PG6</NextProgram><Segment><Time>HR_PT1_PG6</Time><SP>HR_PS1_PG6</SP><Event>HR_PE1_PG6</Event></Segment><Segment><Time>HR_PT2_PG6</Time><SP>HR_PS2_PG6</SP><Event>HR_PE2_PG6</Event></Segment><Segment><Time>HR_PT3_PG6</Time><SP>HR_PS3_PG6</SP><Event>HR_PE3_PG6</Event></Segment><Segment><Time>HR_PT4_PG6</Time><SP>HR_PS4_PG6</SP><Event>HR_PE4_PG6</Event></Segment><Segment><Time>HR_PT5_PG6</Time><SP>HR_PS5_PG6</SP><Event>HR_PE5_PG6</Event></Segment><Segment><Time>HR_PT6_PG6</Time><SP>HR_PS6_PG6</SP><Event>HR_PE6_PG6</Event></Segment><Segment><Time>HR_PT7_PG6</Time><SP>HR_PS7_PG6</SP><Event>HR_PE7_PG6</Event></Segment><Segment><Time>HR_PT8_PG6</Time><SP>HR_PS8_PG6</SP><Event>HR_PE8_PG6</Event></Segment><Segment><Time>HR_PT9_PG6</Time><SP>HR_PS9_PG6</SP><Event>HR_PE9_PG6</Event></Segment></Program>
    <Program><StartSP>HR_PSP_PG7</StartSP><NextProgram>HR_PNEXT_PG7</NextProgram><Segment><Time>HR_PT1_PG7</Time><SP>HR_PS1_PG7</SP><Event>HR_PE1_PG7</Event></Segment><Segment><Time>HR_PT2_PG7</Time><SP>HR_PS2_PG7</SP><Event>HR_PE2_PG7</Event></Segment><Segment><Time>HR_PT3_PG7</Time><SP>HR_PS3_PG7</SP><Event>HR_PE3_PG7</Event></Segment><Segment><Time>HR_PT4_PG7</Time><SP>HR_PS4_PG7</SP><Event>HR_PE4_PG7</Event></Segment><Segment><Time>HR_PT5_PG7</Time><SP>HR_PS5_PG7</SP><Event>HR_PE5_PG7</Event></Segment><Segment><Time>HR_PT6_PG7</Time><SP>HR_PS6_PG7</SP><Event>HR_PE6_PG7</Event></Segment><Segment><Time>HR_PT7_PG7</Time><SP>HR_PS7_PG7</SP><Event>HR_PE7_PG7</Event></Segment><Segment><Time>HR_PT8_PG7</Time><SP>HR_PS8_PG7</SP><Event>HR_PE8_PG7</Event></Segment><Segment><Time>HR_PT9_PG7</Time><SP>HR_PS9_PG7</SP><Event>HR_PE9_PG7</Event></Segment></Program>
  </RAS>
  <DiagInfo>
    <Registers><Register>HR_INPUT_TYPE</Register><Register>HR_CTRL_MODE</Register><Register>HR_OUT1_FUNC</Register><Register>HR_OUT2_FUNC</Register><Register>HR_OUT3_FUNC</Register></Registers>
    <CheckTrueOrFalse><Check><Registers><Register>HR_ALM_FUNC_A1</Register><Register>HR_ALM_FUNC_A2</Register></Registers><Values><Value>1</Value><Value>2</Value><Value>3</Value><Value>4</Value><Value>5</Value></Values></Check></CheckTrueOrFalse>
    <CheckParameterName><Check><Registers><Register>HR_OUT1_FUNC</Register><Register>HR_OUT2_FUNC</Register><Register>HR_OUT3_FUNC</Register></Registers><Value>1</Value></Check></CheckParameterName>
  </DiagInfo>
  <ViewMode><ViewModeDefault>2</ViewModeDefault><ViewIconVisible>True</ViewIconVisible></ViewMode>
</Interface>
